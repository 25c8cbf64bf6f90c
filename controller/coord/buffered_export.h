// The row form of a buffered export, on top of the export mechanism: while the crd plans on the host the
// step goes to its segment builder, otherwise the row's exchange sends it; the log line follows either road.
#pragma once
#include "lib/export.h"
#include "builders.h"
#include "crd_state.h"

namespace vyl::crd {

// True while the crd of this handle plans on the host (its look-ahead is on).
inline bool HostRoad(uint16_t crdHandle) {
    return CrdLookAheadActive((crdHandle & 0xF) - 1);
}
// The same, false while the host state does not exist yet; a caller that must not set it up asks this.
inline bool HostRoadNow(uint16_t crdHandle) {
    return CrdLookAheadActiveNow((crdHandle & 0xF) - 1);
}

} // namespace vyl::crd

// A buffered export: `build` on the host road, `exchange` otherwise, then the log line with the result
// appended. The parameter list names the crd handle `crd`.
#define VYL_BUFFERED(name, params, build, exchange, ...)                                              \
    VYL_API int16_t name params {                                                                            \
        using namespace ::vyl::mt;                                                                           \
        using namespace ::vyl::crd;                                                                          \
        const int16_t r_ = HostRoad(crd) ? int16_t(build) : (exchange).Run().status;                         \
        VYL_LOG(__VA_ARGS__, int(r_));                                                                       \
        return r_;                                                                                           \
    }
