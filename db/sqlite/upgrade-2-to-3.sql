-- Vistrand host schema, SQLite flavour: from schema version 2 to 3.
-- Run by "vistrand db upgrade sqlite:PATH" in one transaction with the
-- procedures file; every row is kept.
-- dvr_hosts joins: the live hosts' heartbeat rows (empty until a service beats).

CREATE TABLE dvr_hosts (
  host TEXT PRIMARY KEY CONSTRAINT host_length CHECK (length(host) <= 320),
  beat TEXT NOT NULL CHECK (julianday(beat) IS NOT NULL),
  lease_seconds INTEGER NOT NULL CHECK (lease_seconds > 0),
  dvrs TEXT NOT NULL DEFAULT '',
  serving TEXT NOT NULL DEFAULT ''
) STRICT;

UPDATE schema_version SET version = 3;
