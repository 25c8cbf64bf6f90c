// Second base of the IDE's main views: holds the toolkit the view works with.
#pragma once
#include "kvscptcomm_global.h"

class CScptToolkit;

class KV_SCPT_COMM_EXPORT CScptViewParent {
public:
    CScptViewParent() = default;
    CScptViewParent(const CScptViewParent&) = default;
    CScptViewParent& operator=(const CScptViewParent&) = default;
    virtual ~CScptViewParent() = default;

    virtual void InitToolkit(CScptToolkit* toolkit);

    CScptToolkit* toolkit = nullptr;
};
