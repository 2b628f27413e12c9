#pragma once

// The collection database: one table of curated entries, reached over ODBC.
class CollectionDb
{
};
