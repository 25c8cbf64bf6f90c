// The hook lists: fixed tables of plain pointers, filled during static initialisation. They need no
// constructor and no destructor, so a module may register before this file's statics exist and the
// unload may run them after other statics are gone.
#include "hooks.h"

namespace vyl {

namespace {

constexpr int kHooksPerPoint = 4;

struct HookList {
    HookFn fn[kHooksPerPoint];
    int count;
};

HookList g_hooks[int(Hook::Count)];

bool ValidPoint(Hook point) {
    return point < Hook::Count;
}

} // namespace

bool HookAdd(Hook point, HookFn fn) {
    if (!ValidPoint(point) || !fn)
        return false;
    HookList& list = g_hooks[int(point)];
    if (list.count == kHooksPerPoint)
        return false;
    list.fn[list.count++] = fn;
    return true;
}

void HooksRun(Hook point) {
    if (!ValidPoint(point))
        return;
    const HookList& list = g_hooks[int(point)];
    for (int i = 0; i < list.count; ++i)
        list.fn[i]();
}

} // namespace vyl
