// The class DateDictionary: a BASIC program's handle on a DateTable.
#pragma once

#include "date_table.h"
#include "vok/plugin_abi.h"

namespace vok::calendar {

// The class record; the host writes its dataOffset at registration.
extern ClassDefinition g_dateDictionaryClass;

// The table a DateDictionary instance holds (one reference), or null for a
// nil instance or one without a table.
DateTable *TableOf(VokObject dictionary);

// WrapDateTable: a new DateDictionary (PluginNewInstance) sharing `table`,
// which gains one reference for it; the caller owns the instance. Null when
// the table is null or the host makes no instance (no reference taken then).
VokObject WrapDateTable(DateTable *table);

}  // namespace vok::calendar
