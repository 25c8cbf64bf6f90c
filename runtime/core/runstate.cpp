/*
 * Decides whether one run state may follow another by looking the pair up in a table. Set asks
 * Allowed first and stores the new state only when the pair is listed, so a refused request
 * changes nothing. RunSts and RunStateName only translate a state into a number or a text.
 */
#include "core/runstate.h"

namespace kvrt {

namespace {
using S = ERunState;
// Staying in a state needs an entry too: Ready to Ready is listed, Running to Running is not and
// is refused.
struct TEdge {
    S from, to;
};
// Every legal transition; anything else is refused.
constexpr TEdge kEdges[] = {
    {S::NoProgram, S::Ready}, {S::Ready, S::Ready},     {S::Ready, S::Running}, {S::Running, S::Halted},
    {S::Running, S::Ended},   {S::Running, S::Aborted}, {S::Running, S::Ready}, {S::Halted, S::Running},
    {S::Halted, S::Ended},    {S::Halted, S::Aborted},  {S::Halted, S::Ready},  {S::Ended, S::Running},
    {S::Ended, S::Ready},     {S::Aborted, S::Running}, {S::Aborted, S::Ready}, {S::Ready, S::Aborted},
};
} // namespace

const char* RunStateName(ERunState s) {
    switch (s) {
    case S::NoProgram:
        return "no program";
    case S::Ready:
        return "ready";
    case S::Running:
        return "running";
    case S::Halted:
        return "halted";
    case S::Ended:
        return "ended";
    case S::Aborted:
        return "aborted";
    }
    return "?";
}

bool CRunState::Allowed(ERunState from, ERunState to) {
    for (const TEdge& e : kEdges)
        if (e.from == from && e.to == to)
            return true;
    return false;
}

bool CRunState::Set(ERunState to) {
    if (!Allowed(m_state, to))
        return false;
    m_state = to;
    return true;
}

// NoProgram, Ready and Ended all give 1.
int16_t CRunState::RunSts() const {
    switch (m_state) {
    case S::Running:
        return 2;
    case S::Halted:
        return 4;
    case S::Aborted:
        return 3;
    default:
        return 1;
    }
}

} // namespace kvrt
