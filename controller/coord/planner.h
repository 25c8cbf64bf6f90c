// The look-ahead planner of one coordinate system: a window of queued segment records whose end
// velocities it plans, and an output buffer that hands planned records on seven at a time. A record is
// copied once, into the window; the output buffer points at it there until its batch has left. It knows
// nothing of the transport: planned batches go to a PlannerSink. The algorithm is told in planner.cpp.
#pragma once
#include "end_velocity.h"
#include "geometry.h"
#include "segment.h"

#include <cstdint>
#include <memory>

namespace vyl::crd {

constexpr int kOutBatch = 7;      // records per command 2003 (1,008 bytes)
constexpr int kTrackedAxes = 12;  // device axes whose positions the axis time floor follows
constexpr int kMinDepth = 10;     // shallowest window the host sets up
constexpr int16_t kDrained = -99; // step result: the window ran empty and the last batch left

// Planner refusals beside the geometry codes.
enum PlannerError : int16_t {
    kErrNotPlanning = 40, // no window: the coordinate system is not set up for host look-ahead
    kErrBadMotion = 1246, // a motion record whose velocity or acceleration is not above 0
};

// What the planner reads of its coordinate system's settings.
struct PlannerParams {
    float velMax = 0;                        // path velocity limit (synVelMax), pulses/ms
    float accMax = 0;                        // path acceleration limit (synAccMax), pulses/ms²
    float evt = 0;                           // event time of the event limit, ms; 0 = off
    double cornerT = 1.0;                    // time constant of the corner rule, ms
    double cornerAcc = 1000.0;               // acceleration of the corner rule, pulses/ms²
    double slowAng = 5.0;                    // corners turning less keep full velocity, degrees
    double stopAng = 160.0;                  // corners turning more stop, degrees
    double dvMax[3] = {500.0, 500.0, 500.0}; // largest velocity change of X, Y, Z at a corner, pulses/ms
    bool centAccEn = false;                  // curves use centAcc instead of their own acceleration
    double centAcc = 1.0;                    // centripetal acceleration, pulses/ms²
    bool shortLine = false;                  // corners after a curve also obey the curve's centripetal limit
    double arcDiff = 10.0;                   // arc tolerance, pulses
    bool crossing = false;                   // crossing gate on
    double crossProp = 0.6;  // share of the distance covered in half a period that a segment must exceed
    double periodMs = 1.0;   // controller's profile period, ms
    int axisCount = 0;       // crd axes 1..4 (the crossing gate measures over them)
    bool timeFloorEn = true; // accompanying axis moves slow the next motion segment
};

// Receiver of planned records. Implemented by the host over the packed sender.
class PlannerSink {
public:
    virtual int16_t SendBatch(const SegRecord* const* records, int count) = 0; // 0 = taken
    virtual double AxisMaxVel(int axis) = 0; // largest velocity of a device axis, pulses/ms, above 0
    virtual void StreamEnded() = 0;          // the window drained and its last batch left

protected:
    ~PlannerSink() = default;
};

// The planner's view of one queued segment, read by the velocity pass.
struct SlotPlan {
    double twoAL;   // 2·acc·length: how far v² may change along the segment, (pulses/ms)²
    float velEnd;   // end velocity allowed by the corner rule or the caller, pulses/ms
    bool motion;    // moves the path (length above 0)
    uint8_t flow;   // the record's flow
    bool stop;      // the path must be at rest when it reaches this segment
    bool stopAfter; // motion only: a stopping kind follows before the next motion segment
};

// Where a queued segment lies.
struct SlotShape {
    int32_t start[4];    // position where it begins, pulses
    int32_t end[4];      // position where it leaves the path (a full circle ends where it began), pulses
    double length;       // path length, pulses
    double dir[3];       // lines: unit direction over X, Y, Z
    double length3;      // lines: length over X, Y, Z, pulses
    uint64_t prevMotion; // sequence number of the motion segment before it; kNoSeq when none
    bool curved;         // its geometry is in the window's curve slot of the same index
};

// One place of the window: the record with the planner's view of it, together, so that a slot is found
// once for all three and its four cache lines are all it touches.
struct alignas(64) WindowSlot {
    SegRecord rec;
    SlotPlan plan;
    SlotShape shape;
};

class CrdPlanner {
public:
    CrdPlanner() { SetParams(m_p); }
    // Allocates a window of `depth` (2 or more) records; false when memory is short or the depth is too
    // small. Any earlier window is dropped.
    bool Open(int depth);
    void Close();
    bool IsOpen() const { return m_depth > 0; }

    void SetParams(const PlannerParams& p);
    const PlannerParams& Params() const { return m_p; }
    void SetSink(PlannerSink* sink) { m_sink = sink; }
    void SetSentPos(const int32_t pos[4]);
    void SetAxisPositions(const int32_t pos[kTrackedAxes]);
    void ResetCrossing(); // the crossing gate starts from sentPos at rest, holding nothing

    // Queues one segment, handing out the oldest when the window is full. 0 = queued.
    int16_t Push(const SegRecord& s);
    // Where the next pushed record will lie in the window: a builder may write it there, and Push of that
    // record then copies nothing. A scratch record while no window is open.
    SegRecord& Incoming() { return IsOpen() ? m_slot[Slot(m_head + uint64_t(m_queued))].rec : m_scratch; }
    // Hands out every queued segment and sends the output buffer, even when short. 0 = drained.
    int16_t Flush();
    // Drops the window, the output buffer and any held segment unsent.
    void Clear();

    int Depth() const { return m_depth; }
    int Queued() const { return m_queued; }
    int OutCount() const { return m_outCnt; }
    float StartVel() const { return m_startVel; }
    const int32_t* SentPos() const { return m_sentPos; }
    const int32_t* PlannedPos() const { return m_plannedPos; }
    double TimeFloor() const { return m_timeFloor; }
    bool CrossingHeld() const { return m_cross.pending; }

private:
    struct AxisFloor {
        double floor = 0;              // ms
        int32_t axisPos[kTrackedAxes]; // pulses
    };
    enum class GateAct : uint8_t { Pass, Hold, Absorb, MergeOut, ReleaseThenPass };
    struct Gate {
        GateAct act = GateAct::Pass;
        double dist = 0; // pulses from the crossing start to the segment's end
    };
    struct Crossing {
        bool pending = false;
        SegRecord held{};      // the short line held back, grown by the lines it absorbs
        float lastVel = 0;     // end velocity of the last line that left, pulses/ms
        int32_t start[4] = {}; // where the held chain begins, pulses
    };

    // The steps marked inline are defined inline in planner.cpp, their only user; Queue, Append and
    // HandOutHead are forced inline there, so that a push of a line, its corner and the hand-out before it
    // are one call into the planner.
    int Slot(uint64_t seq) const { return int(seq & m_slotMask); }
    bool InWindow(uint64_t seq) const;
    void ClampToLimits(SegRecord* s) const;
    AxisFloor AxisTimeFloor(const SegRecord& s);
    int16_t PushAxisMove(const SegRecord& in);
    inline int16_t Queue(const SegRecord& in, bool motion);
    inline int16_t Append(const SegRecord& s, bool motionKind);
    inline int16_t Prepare(int k, const int32_t start[4], bool windowEmpty, bool motionKind, bool* floorUsed);
    void CurveLimit(int k);
    void KeepCallersEnd(int k, float vel);
    inline void Corner(uint64_t pp, uint64_t p, uint64_t n);
    struct Leg {
        double dir[3]; // unit direction over X, Y, Z
        double length; // pulses
    };
    Leg LegIn(int kp) const;
    Leg LegOut(int kp, int kn) const;
    struct LegView {
        const double* dir; // unit direction over X, Y, Z
        double length;     // pulses
    };
    inline double CornerLimit(int kp, int kn, LegView in, LegView out, bool* stop);
    void CurvatureAtCorner(uint64_t pp, int p);
    inline int16_t HandOutHead();
    void WarmHead() const;
    double EndLimit2(uint64_t seq) const;
    inline void EventLimit(int k);
    int16_t Output(SegRecord* s, const int32_t* end, bool final);
    Gate Decide(const SegRecord* s, const int32_t* end) const;
    void Commit(const Gate& g, SegRecord* s, const int32_t* end);
    // A record of the window joins the batch (sent first when full) and stays in the window until sent;
    // the hand-out's common case, without the crossing gate.
    int16_t Join(SegRecord& r) {
        if (m_outCnt == kOutBatch)
            if (const int16_t s = SendOut())
                return s;
        Emit(r);
        return 0;
    }
    void Emit(SegRecord& r) {
        r.flow = 2;
        m_out[m_outCnt++] = &r;
    }
    void EmitCopy(const SegRecord& r); // a record the crossing gate made
    int16_t SendOut();

    PlannerParams m_p;
    double m_cosSlow = 1, m_cosStop = -1; // cosines of slowAng and stopAng (see CornerLimit)
    PlannerSink* m_sink = nullptr;
    int m_depth = 0;
    // The ring holds the next power of two at or above the depth, a batch and the incoming record, so that
    // neither the records waiting in the output buffer nor the window are overwritten by a record written
    // to Incoming(): a slot is found with a mask, no division.
    uint64_t m_slotMask = 0;
    std::unique_ptr<WindowSlot[]> m_slot;
    std::unique_ptr<CurveGeom[]> m_curve; // curved kinds only; apart, so that lines keep the window small
    EndVelocityQueue m_ends;
    uint64_t m_head = 0; // sequence number of the oldest queued segment
    int m_queued = 0;
    uint64_t m_lastMotion = 0;
    bool m_haveMotion = false;

    float m_startVel = 0;                   // end velocity of the last motion segment handed out, pulses/ms
    int32_t m_sentPos[4] = {};              // end of the last segment handed out, pulses
    int32_t m_plannedPos[4] = {};           // end of the last queued segment, pulses
    int32_t m_axisPos[kTrackedAxes] = {};   // last commanded position of each device axis, pulses
    double m_axisVelMax[kTrackedAxes] = {}; // pulses/ms; 0 = not yet read
    double m_timeFloor = 0;                 // shortest duration of the next motion segment, ms

    const SegRecord* m_out[kOutBatch] = {}; // the batch being gathered
    SegRecord m_made[kOutBatch];            // records the crossing gate made, by their place in the batch
    SegRecord m_scratch;                    // Incoming() without a window
    int m_outCnt = 0;
    Crossing m_cross;
};

// Velocity of a head segment after the event limit: the segment keeps cruising for at least evt ms.
// L pulses, a pulses/ms², velocities pulses/ms, evt ms.
double EventLimitedVel(double L, double a, double vS, double vE, double vm, double evt);

// Time of a trapezoid from vS up (or down) to vel and on to velEnd over `length`, ms.
double TrapezoidTime(double vS, double vel, double velEnd, double length, double acc);

// Execution time of a batch of planned records, ms: delays and motion trapezoids. vS is the end
// velocity of the record before the batch and is carried on.
double BatchExecutionTime(const SegRecord* const* records, int count, float* vS);

} // namespace vyl::crd
