// The engine's own calls into the interpreter run protected: an allocation that fails there (a script may
// have filled its memory) or any other error comes back as a status, never as a jump to no handler.
#pragma once
#include <lua.hpp>

namespace kvrt {

namespace detail {
template <typename F> int ProtectedBody(lua_State* L) {
    F* fn = static_cast<F*>(lua_touserdata(L, 1));
    lua_remove(L, 1);
    (*fn)(L);
    return 0;
}
} // namespace detail

// Calls fn(L) with the nargs values on top of L's stack as its stack (they are consumed). What fn must
// keep goes to the registry or to variables it captured; it may leave no C++ object with a destructor
// alive where the interpreter can raise. Returns LUA_OK or the error's status (the message is dropped).
template <typename F> int ProtectedCall(lua_State* L, int nargs, F& fn) {
    lua_pushcfunction(L, &detail::ProtectedBody<F>);
    lua_pushlightuserdata(L, &fn);
    lua_rotate(L, -(nargs + 2), 2); // the function and its data below the arguments
    const int st = lua_pcall(L, nargs + 1, 0, 0);
    if (st != LUA_OK)
        lua_pop(L, 1);
    return st;
}

} // namespace kvrt
