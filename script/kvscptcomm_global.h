// Export macro of kv_scpt_comm: its classes are the library's interface, everything else stays hidden.
#pragma once
#include <QtCore/qglobal.h>

#if defined(KV_SCPT_COMM_LIBRARY)
#define KV_SCPT_COMM_EXPORT Q_DECL_EXPORT
#else
#define KV_SCPT_COMM_EXPORT Q_DECL_IMPORT
#endif
