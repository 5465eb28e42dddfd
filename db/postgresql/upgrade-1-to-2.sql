-- Vistrand host schema, PostgreSQL flavour: from schema version 1 to 2.
-- Run by "vistrand db upgrade CONNECTION" in one transaction with the
-- procedures file; every row is kept, every alarm keeps its ID.
-- dvr_alarms: the content key gains the end time (distinct alarms are never
-- merged) and a delivery key joins.
-- dvr_tarsen_users: the lease columns. A login taken under version 1 has no
-- holder; it gets a lease from now of the default period, so it lapses after
-- three periods unless its taker gives it back.

-- Version 1 left its unique key unnamed; it is found by its columns.
DO $$
DECLARE
  old_key name;
BEGIN
  FOR old_key IN
    SELECT c.conname FROM pg_constraint c
     WHERE c.conrelid = 'dvr_alarms'::regclass AND c.contype = 'u'
       AND (SELECT array_agg(a.attname::text ORDER BY a.attname)
              FROM pg_attribute a
             WHERE a.attrelid = c.conrelid AND a.attnum = ANY (c.conkey))
           = ARRAY['alarm_type', 'camera_name', 'id_dvr_config', 'start_time']
  LOOP
    EXECUTE format('ALTER TABLE dvr_alarms DROP CONSTRAINT %I', old_key);
  END LOOP;
END $$;
ALTER TABLE dvr_alarms ADD COLUMN delivery_key varchar(128) CONSTRAINT dvr_alarms_delivery_key UNIQUE;
ALTER TABLE dvr_alarms ADD CONSTRAINT dvr_alarms_content_key
  UNIQUE (id_dvr_config, camera_name, alarm_type, start_time, end_time);

ALTER TABLE dvr_tarsen_users ADD COLUMN holder varchar(320),
  ADD COLUMN lease_renewed timestamptz,
  ADD COLUMN lease_seconds integer CHECK (lease_seconds > 0);
UPDATE dvr_tarsen_users SET lease_renewed = now(), lease_seconds = 30 WHERE taken;

UPDATE schema_version SET version = 2;
