-- Vistrand host schema, SQLite flavour (schema version 1).
-- Run by "vistrand db init sqlite:PATH"; every statement may run again on a
-- database of this version without touching its rows.
-- Tables are STRICT, so a value of the wrong type is refused instead of stored.
-- Every length rule is named "<column>_length": the program reports its
-- breach as a value too long for its column.

CREATE TABLE IF NOT EXISTS schema_version (
  version INTEGER NOT NULL
) STRICT;
INSERT INTO schema_version (version) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM schema_version);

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

-- Alarms as evidence. The same alarm stored twice is refused by the unique
-- key; the program counts that refusal as success.
CREATE TABLE IF NOT EXISTS dvr_alarms (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  id_dvr_config INTEGER NOT NULL,
  camera_name TEXT NOT NULL CONSTRAINT camera_name_length CHECK (length(camera_name) <= 64),
  start_time TEXT NOT NULL CHECK (datetime(start_time) IS NOT NULL),
  end_time TEXT NOT NULL CHECK (datetime(end_time) IS NOT NULL),
  frames INTEGER NOT NULL,
  alarm_type TEXT NOT NULL CONSTRAINT alarm_type_length CHECK (length(alarm_type) <= 32),
  bln_motion INTEGER NOT NULL DEFAULT 0 CHECK (bln_motion IN (0, 1)),
  UNIQUE (id_dvr_config, camera_name, start_time, alarm_type)
) STRICT;
CREATE INDEX IF NOT EXISTS dvr_alarms_by_time ON dvr_alarms (start_time);

-- The DVR logins. The password is stored encrypted; taken marks a login
-- handed to a running server, taken_time when.
CREATE TABLE IF NOT EXISTS dvr_tarsen_users (
  id_dvr_config INTEGER NOT NULL REFERENCES dvr_config (id) ON DELETE CASCADE,
  user_name TEXT NOT NULL CONSTRAINT user_name_length CHECK (length(user_name) <= 64),
  password TEXT NOT NULL DEFAULT '' CONSTRAINT password_length CHECK (length(password) <= 512),
  taken INTEGER NOT NULL DEFAULT 0 CHECK (taken IN (0, 1)),
  taken_time TEXT,
  PRIMARY KEY (id_dvr_config, user_name)
) STRICT;

-- The stored procedures: one statement per procedure and command index,
-- parameters written @Name.
CREATE TABLE IF NOT EXISTS procedures (
  name TEXT NOT NULL,
  cmd_index INTEGER NOT NULL,
  body TEXT NOT NULL,
  PRIMARY KEY (name, cmd_index)
) STRICT;
