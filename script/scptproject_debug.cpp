// Download of the combined script and the run and debug commands, through the toolkit's run-time.
#include "scptproject.h"
