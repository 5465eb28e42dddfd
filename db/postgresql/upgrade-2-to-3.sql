-- Vistrand host schema, PostgreSQL flavour: from schema version 2 to 3.
-- Run by "vistrand db upgrade CONNECTION" in one transaction with the
-- procedures file; every row is kept.
-- dvr_hosts joins: the live hosts' heartbeat rows (empty until a service beats).

CREATE TABLE dvr_hosts (
  host varchar(320) PRIMARY KEY,
  beat timestamptz NOT NULL,
  lease_seconds integer NOT NULL CHECK (lease_seconds > 0),
  dvrs text NOT NULL DEFAULT '',
  serving text NOT NULL DEFAULT ''
);

UPDATE schema_version SET version = 3;
