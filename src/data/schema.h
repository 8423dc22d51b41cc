#pragma once
// The delivered schema (src/data/schema.sql), compiled in.

extern const char* const kSchemaSql;

// The schema version the program reads and writes (PRAGMA user_version).
inline constexpr int kSchemaVersion = 1;
