// The view keeps the toolkit it was handed; it never frees it.
#include "scptviewparent.h"

void CScptViewParent::InitToolkit(CScptToolkit* kit) {
    toolkit = kit;
}
