-- Vistrand host schema, SQLite flavour: from schema version 1 to 2.
-- Run by "vistrand db upgrade sqlite:PATH" in one transaction with the
-- procedures file; every row is kept, every alarm keeps its ID.
-- dvr_alarms: the content key gains the end time (distinct alarms are never
-- merged) and a delivery key joins. SQLite cannot change a table's keys in
-- place, so the table is built anew and the rows copied over.
-- dvr_tarsen_users: the lease columns. A login taken under version 1 has no
-- holder; it gets a lease from now of the default period, so it lapses after
-- three periods unless its taker gives it back.

CREATE TEMP TABLE upgrade_alarm_sequence AS
  SELECT seq FROM sqlite_sequence WHERE name = 'dvr_alarms';

CREATE TABLE dvr_alarms_version_2 (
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
INSERT INTO dvr_alarms_version_2
    (id, id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion)
  SELECT id, id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion
    FROM dvr_alarms ORDER BY id;
DROP TABLE dvr_alarms;
ALTER TABLE dvr_alarms_version_2 RENAME TO dvr_alarms;
CREATE INDEX IF NOT EXISTS dvr_alarms_by_time ON dvr_alarms (start_time);
-- IDs of deleted rows are never handed out again.
UPDATE sqlite_sequence
   SET seq = max(seq, coalesce((SELECT max(seq) FROM temp.upgrade_alarm_sequence), 0))
 WHERE name = 'dvr_alarms';
DROP TABLE temp.upgrade_alarm_sequence;

ALTER TABLE dvr_tarsen_users ADD COLUMN holder TEXT CONSTRAINT holder_length CHECK (length(holder) <= 320);
ALTER TABLE dvr_tarsen_users ADD COLUMN lease_renewed TEXT
  CHECK (lease_renewed IS NULL OR julianday(lease_renewed) IS NOT NULL);
ALTER TABLE dvr_tarsen_users ADD COLUMN lease_seconds INTEGER CHECK (lease_seconds > 0);
UPDATE dvr_tarsen_users SET lease_renewed = strftime('%Y-%m-%d %H:%M:%f', 'now'), lease_seconds = 30
 WHERE taken = 1;

UPDATE schema_version SET version = 2;
