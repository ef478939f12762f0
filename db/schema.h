// The database schema as the installation tool and the shop builders name
// it: the description, its rendering and the upgrade live in the common
// services (common/schema.h), since the programs check and bring up a
// database's tables themselves.
#pragma once

#include "common/schema.h"

namespace db {

using common::ColumnDef;
using common::ColumnType;
using common::create_schema;
using common::IndexDef;
using common::render_schema;
using common::schema_table;
using common::schema_tables;
using common::schema_version;
using common::TableDef;
using common::upgrade_schema;
using Result = common::SchemaResult;

} // namespace db
