-- Vistrand host schema, SQLite flavour (schema version 3).
-- Run by "vistrand db init sqlite:PATH"; every statement may run again on a
-- database of this version without touching its rows.
-- Tables are STRICT, so a value of the wrong type is refused instead of stored.
-- Every length rule is named "<column>_length": the program reports its
-- breach as a value too long for its column.

CREATE TABLE IF NOT EXISTS schema_version (
  version INTEGER NOT NULL
) STRICT;
INSERT INTO schema_version (version) SELECT 3 WHERE NOT EXISTS (SELECT 1 FROM schema_version);

-- The DVRs the host knows.
CREATE TABLE IF NOT EXISTS dvr_config (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  ip TEXT NOT NULL UNIQUE CONSTRAINT ip_length CHECK (length(ip) <= 64),
  global_address_id TEXT NOT NULL DEFAULT '' CONSTRAINT global_address_id_length CHECK (length(global_address_id) <= 64),
  dvr_name TEXT NOT NULL DEFAULT '' CONSTRAINT dvr_name_length CHECK (length(dvr_name) <= 64)
) STRICT;

-- The cameras of each DVR; camera_index counts from 0.
CREATE TABLE IF NOT EXISTS dvr_cameras (
  id_dvr_config INTEGER NOT NULL REFERENCES dvr_config (id) ON DELETE CASCADE,
  camera_index INTEGER NOT NULL CHECK (camera_index BETWEEN 0 AND 15),
  camera_name TEXT NOT NULL CONSTRAINT camera_name_length CHECK (length(camera_name) <= 64),
  global_address_id TEXT NOT NULL DEFAULT '' CONSTRAINT global_address_id_length CHECK (length(global_address_id) <= 64),
  PRIMARY KEY (id_dvr_config, camera_index)
) STRICT;

-- Alarms as evidence, one row per alarm. Two rows may not be identical in
-- DVR, camera, type, start and end second, and a delivery key (given by the
-- writer, so that a retry after a lost answer is known) appears once at
-- most; the program counts either refusal as success ("the row exists").
CREATE TABLE IF NOT EXISTS dvr_alarms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_dvr_config INTEGER NOT NULL,
  camera_name TEXT NOT NULL CONSTRAINT camera_name_length CHECK (length(camera_name) <= 64),
  start_time TEXT NOT NULL CHECK (datetime(start_time) IS NOT NULL),
  end_time TEXT NOT NULL CHECK (datetime(end_time) IS NOT NULL),
  frames INTEGER NOT NULL,
  alarm_type TEXT NOT NULL CONSTRAINT alarm_type_length CHECK (length(alarm_type) <= 32),
  bln_motion INTEGER NOT NULL DEFAULT 0 CHECK (bln_motion IN (0, 1)),
  delivery_key TEXT UNIQUE CONSTRAINT delivery_key_length CHECK (length(delivery_key) <= 128),
  CONSTRAINT dvr_alarms_content_key UNIQUE (id_dvr_config, camera_name, alarm_type, start_time, end_time)
) STRICT;
CREATE INDEX IF NOT EXISTS dvr_alarms_by_time ON dvr_alarms (start_time);

-- The DVR logins. The password is stored encrypted; taken marks a login
-- handed to a running server object, taken_time when (local time). holder
-- names that server object ("<computer name>/<server object ID>"), which
-- renews its lease every lease_seconds; lease_renewed is the database's own
-- clock (UTC) at the last renewal. A lease not renewed for three periods has
-- lapsed: the login is free for any taker.
CREATE TABLE IF NOT EXISTS dvr_tarsen_users (
  id_dvr_config INTEGER NOT NULL REFERENCES dvr_config (id) ON DELETE CASCADE,
  user_name TEXT NOT NULL CONSTRAINT user_name_length CHECK (length(user_name) <= 64),
  password TEXT NOT NULL DEFAULT '' CONSTRAINT password_length CHECK (length(password) <= 512),
  taken INTEGER NOT NULL DEFAULT 0 CHECK (taken IN (0, 1)),
  taken_time TEXT,
  holder TEXT CONSTRAINT holder_length CHECK (length(holder) <= 320),
  lease_renewed TEXT CHECK (lease_renewed IS NULL OR julianday(lease_renewed) IS NOT NULL),
  lease_seconds INTEGER CHECK (lease_seconds > 0),
  PRIMARY KEY (id_dvr_config, user_name)
) STRICT;

-- The live hosts: every running service beats its row every lease_seconds
-- (beat is the database's own clock, UTC, at the last beat), naming the DVRs
-- it is configured for (dvrs) and those whose login it holds (serving), as
-- config keys joined by ",". A row not beaten for three periods is a host
-- gone; a service gives its row up at a clean exit.
CREATE TABLE IF NOT EXISTS dvr_hosts (
  host TEXT PRIMARY KEY CONSTRAINT host_length CHECK (length(host) <= 320),
  beat TEXT NOT NULL CHECK (julianday(beat) IS NOT NULL),
  lease_seconds INTEGER NOT NULL CHECK (lease_seconds > 0),
  dvrs TEXT NOT NULL DEFAULT '',
  serving TEXT NOT NULL DEFAULT ''
) STRICT;

-- The stored procedures: one statement per procedure and command index,
-- parameters written @Name.
CREATE TABLE IF NOT EXISTS procedures (
  name TEXT NOT NULL,
  cmd_index INTEGER NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (name, cmd_index)
) STRICT;
