// A coordinate system of the first two axes, planned on the host: the records a test or a load program
// hands to VYL_CrdConfig, VYL_CrdSetPara and VYL_CrdSetExtPara.
#pragma once
#include "vyl_ziv20.h"

namespace kvtest {

struct XyCrd {
    TCrdConfig config{};
    TCrdPara para{};
    TCrdExtPara ext{};
};

// Axes 0 and 1, the path's limits, and host look-ahead of the given depth.
inline XyCrd XyLookAhead(double velMax, double accMax, int depth) {
    XyCrd c;
    c.config.axCnts = 2;
    c.config.pAxAry[0] = 0;
    c.config.pAxAry[1] = 1;
    c.config.pAxAry[2] = c.config.pAxAry[3] = -1;
    for (int16_t& port : c.config.port)
        port = -1;
    c.para.orgFlag = 1;
    c.para.synVelMax = velMax;
    c.para.synAccMax = accMax;
    c.ext.T = 1;
    c.ext.lookAheadSwitch = int16_t(depth);
    return c;
}

} // namespace kvtest
