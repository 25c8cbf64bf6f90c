// Icons by their resource path, drawn from the user's icon theme when it has the icon, else the bundled one.
#pragma once
#include "kvscptcomm_global.h"

#include <QIcon>
#include <QString>

KV_SCPT_COMM_EXPORT QIcon KvIcon(const QString& resource);
