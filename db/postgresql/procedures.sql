-- Vistrand host procedures, PostgreSQL flavour (schema version 3).
-- Each procedure is a PL/pgSQL function named as the callers name it, with
-- one argument per parameter (the parameter's name without its "@"), every
-- argument defaulting to NULL. @CmdIndex selects the variant; a variant that
-- does not exist raises an error. Rows come back as the row types below, so
-- their column names are the ones the callers read.
-- The whole file is replaced on every "vistrand db init".

DROP FUNCTION IF EXISTS "usp_DVR_Config_Select", "usp_DVR_Config_Insert", "usp_DVR_Cameras_Select",
  "usp_DVR_Cameras_Insert", "usp_DVR_Alarms_Insert", "usp_DVR_Alarms_Select", "usp_DVR_Tarsen_Users_Select",
  "usp_DVR_Tarsen_Users_Insert", "usp_DVR_Tarsen_Users_Update", "usp_DVR_Alarms_Insert_Batch", vistrand_datetime,
  "usp_DVR_Config_Delete", "usp_DVR_Config_Update", "usp_DVR_Cameras_Delete", "usp_DVR_Tarsen_Users_Delete",
  "usp_DVR_Hosts_Select", "usp_DVR_Hosts_Update", "usp_DVR_Hosts_Delete";
DROP TYPE IF EXISTS usp_dvr_config_row, usp_dvr_camera_row, usp_dvr_alarm_row, usp_dvr_user_row, usp_dvr_host_row;

CREATE TYPE usp_dvr_config_row AS ("ID" integer, "GlobalAddressID" varchar, "DVRName" varchar, "DVRIP" varchar);
CREATE TYPE usp_dvr_camera_row AS (
  "ID_DVR_Config" integer, "CameraIndex" integer, "CameraName" varchar, "GlobalAddressID" varchar);
CREATE TYPE usp_dvr_alarm_row AS (
  "ID" bigint, "ID_DVR_Config" integer, "CameraName" varchar, "StartTime" timestamp(0), "EndTime" timestamp(0),
  "Frames" integer, "AlarmType" varchar, "blnMotion" smallint, "DeliveryKey" varchar);
CREATE TYPE usp_dvr_user_row AS (
  "UserName" varchar, "Password" varchar, "blnTaken" integer, "TakenTime" timestamp(0), "Holder" varchar,
  "LeaseSeconds" integer, "LeaseAge" integer);
CREATE TYPE usp_dvr_host_row AS (
  "Host" varchar, "LeaseSeconds" integer, "BeatAgeMs" integer, "DVRs" varchar, "Serving" varchar);

-- The host's date-time texts ("MM/DD/YYYY hh:mm:ss AM/PM", also on the
-- 24-hour clock, a date alone, or "YYYY-MM-DD HH:MM:SS") as timestamps, month
-- first whatever the session's settings; any other text (PostgreSQL's own
-- words such as "now" included) is refused.
CREATE FUNCTION vistrand_datetime(value varchar) RETURNS timestamp(0)
LANGUAGE plpgsql STABLE SET datestyle = 'ISO, MDY' AS $$
BEGIN
  IF value IS NULL THEN
    RETURN NULL;
  END IF;
  IF btrim(value) !~ '^(\d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2}( [AP]M)?)?|\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})$' THEN
    RAISE EXCEPTION 'Error converting data type varchar to datetime: ''%''', value
      USING ERRCODE = 'invalid_datetime_format';
  END IF;
  RETURN btrim(value)::timestamp(0);
END $$;

-- DVR configuration rows: 1 lists them all, 15 finds the DVR at @IP.
CREATE FUNCTION "usp_DVR_Config_Select"("CmdIndex" smallint DEFAULT NULL, "IP" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_config_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY SELECT c.id, c.global_address_id::varchar, c.dvr_name::varchar, c.ip::varchar
        FROM dvr_config c ORDER BY c.id;
    WHEN 15 THEN
      RETURN QUERY SELECT c.id, c.global_address_id::varchar, c.dvr_name::varchar, c.ip::varchar
        FROM dvr_config c WHERE c.ip = "IP";
    ELSE
      RAISE EXCEPTION 'usp_DVR_Config_Select has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

CREATE FUNCTION "usp_DVR_Config_Insert"("CmdIndex" smallint DEFAULT NULL, "IP" varchar DEFAULT NULL,
                                        "GlobalAddressID" varchar DEFAULT NULL, "DVRName" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_config_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY INSERT INTO dvr_config AS c (ip, global_address_id, dvr_name)
        VALUES ("IP", coalesce("GlobalAddressID", ''), coalesce("DVRName", ''))
        RETURNING c.id, c.global_address_id::varchar, c.dvr_name::varchar, c.ip::varchar;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Config_Insert has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

-- Cameras: 1 lists those of a DVR, 2 finds one by its 0-based index.
CREATE FUNCTION "usp_DVR_Cameras_Select"("CmdIndex" smallint DEFAULT NULL, "ID_DVR_Config" integer DEFAULT NULL,
                                         "CameraIndex" integer DEFAULT NULL)
RETURNS SETOF usp_dvr_camera_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY SELECT m.id_dvr_config, m.camera_index, m.camera_name::varchar, m.global_address_id::varchar
        FROM dvr_cameras m WHERE m.id_dvr_config = "ID_DVR_Config" ORDER BY m.camera_index;
    WHEN 2 THEN
      RETURN QUERY SELECT m.id_dvr_config, m.camera_index, m.camera_name::varchar, m.global_address_id::varchar
        FROM dvr_cameras m WHERE m.id_dvr_config = "ID_DVR_Config" AND m.camera_index = "CameraIndex";
    ELSE
      RAISE EXCEPTION 'usp_DVR_Cameras_Select has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

CREATE FUNCTION "usp_DVR_Cameras_Insert"("CmdIndex" smallint DEFAULT NULL, "ID_DVR_Config" integer DEFAULT NULL,
                                         "CameraIndex" integer DEFAULT NULL, "CameraName" varchar DEFAULT NULL,
                                         "GlobalAddressID" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_camera_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY INSERT INTO dvr_cameras AS m (id_dvr_config, camera_index, camera_name, global_address_id)
        VALUES ("ID_DVR_Config", "CameraIndex", "CameraName", coalesce("GlobalAddressID", ''))
        RETURNING m.id_dvr_config, m.camera_index, m.camera_name::varchar, m.global_address_id::varchar;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Cameras_Insert has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

-- Alarms: 1 stores one (times arrive as "MM/DD/YYYY hh:mm:ss AM/PM"; @blnMotion defaults to 0;
-- @DeliveryKey, when given, names the row once for all: storing it again is refused as a row that exists).
CREATE FUNCTION "usp_DVR_Alarms_Insert"("CmdIndex" smallint DEFAULT NULL, "ID_DVR_Config" integer DEFAULT NULL,
                                        "CameraName" varchar DEFAULT NULL, "StartTime" varchar DEFAULT NULL,
                                        "EndTime" varchar DEFAULT NULL, "Frames" integer DEFAULT NULL,
                                        "AlarmType" varchar DEFAULT NULL, "blnMotion" smallint DEFAULT NULL,
                                        "DeliveryKey" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_alarm_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY INSERT INTO dvr_alarms AS a
          (id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion, delivery_key)
        VALUES ("ID_DVR_Config", "CameraName", vistrand_datetime("StartTime"), vistrand_datetime("EndTime"), "Frames",
                "AlarmType", coalesce("blnMotion", 0), "DeliveryKey")
        RETURNING a.id, a.id_dvr_config, a.camera_name::varchar, a.start_time, a.end_time, a.frames,
                  a.alarm_type::varchar, a.bln_motion, a.delivery_key::varchar;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Alarms_Insert has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

-- Alarms in a batch: 1 stores the rows of @Rows, a JSON array of objects
-- holding the parameters of usp_DVR_Alarms_Insert (named without "@"), in
-- array order, in one statement, all or none: any refusal (a row that exists
-- already included) refuses the whole batch. Returns how many rows were stored.
CREATE FUNCTION "usp_DVR_Alarms_Insert_Batch"("CmdIndex" smallint DEFAULT NULL, "Rows" json DEFAULT NULL)
RETURNS integer LANGUAGE plpgsql SET datestyle = 'ISO, MDY' AS $$
DECLARE
  stored integer;
  shape_am constant text := '99/99/9999 99:99:99 AM';
  shape_pm constant text := '99/99/9999 99:99:99 PM';
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Alarms_Insert_Batch has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END IF;
  -- The texts the outbox writes ("MM/DD/YYYY hh:mm:ss AM", two digits each)
  -- are told by their shape, cheaper than the pattern; any other text goes to
  -- vistrand_datetime, which converts or refuses it. A row that exists already
  -- fails the statement: the caller then stores the rows one by one.
  INSERT INTO dvr_alarms (id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion,
                          delivery_key)
  SELECT r."ID_DVR_Config", r."CameraName",
         CASE WHEN translate(r."StartTime", '0123456789', '9999999999') IN (shape_am, shape_pm)
              THEN r."StartTime"::timestamp(0) ELSE vistrand_datetime(r."StartTime") END,
         CASE WHEN translate(r."EndTime", '0123456789', '9999999999') IN (shape_am, shape_pm)
              THEN r."EndTime"::timestamp(0) ELSE vistrand_datetime(r."EndTime") END,
         r."Frames", r."AlarmType", coalesce(r."blnMotion", 0), r."DeliveryKey"
    FROM json_to_recordset("Rows") AS r("ID_DVR_Config" integer, "CameraName" varchar, "StartTime" varchar,
                                         "EndTime" varchar, "Frames" integer, "AlarmType" varchar,
                                         "blnMotion" smallint, "DeliveryKey" varchar);
  GET DIAGNOSTICS stored = ROW_COUNT;
  RETURN stored;
END $$;

-- 1 lists the newest alarms of a DVR, at most @MaxRows (100 when not given).
CREATE FUNCTION "usp_DVR_Alarms_Select"("CmdIndex" smallint DEFAULT NULL, "ID_DVR_Config" integer DEFAULT NULL,
                                        "MaxRows" integer DEFAULT NULL)
RETURNS SETOF usp_dvr_alarm_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY SELECT a.id, a.id_dvr_config, a.camera_name::varchar, a.start_time, a.end_time, a.frames,
                          a.alarm_type::varchar, a.bln_motion, a.delivery_key::varchar
        FROM dvr_alarms a WHERE a.id_dvr_config = "ID_DVR_Config"
        ORDER BY a.start_time DESC, a.id DESC LIMIT coalesce("MaxRows", 100);
    ELSE
      RAISE EXCEPTION 'usp_DVR_Alarms_Select has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

-- DVR logins. Every call that hands out, renews or gives back a login is
-- one statement; lease ages are measured on the database's clock, so hosts
-- whose clocks disagree still agree on them. @LeaseSeconds defaults to 30.
-- 1 lists those of a DVR (without passwords), with the holder and the age of
-- its lease in whole seconds.
-- 9 takes a login for @Holder: the one @Holder holds already (a server object
-- started again takes its own back), else a free one (one given back under a
-- live holder by someone else only two of its periods after that holder last
-- renewed it), else one whose lease was not renewed for three of its
-- periods; the first by name of each kind.
-- Takers of the same DVR queue on a lock held to the end of their
-- transaction, and each looks for a login only once it holds the lock, so two
-- takers never get the same one.
CREATE FUNCTION "usp_DVR_Tarsen_Users_Select"("CmdIndex" smallint DEFAULT NULL,
                                              "ID_DVR_Config" integer DEFAULT NULL,
                                              "Holder" varchar DEFAULT NULL,
                                              "LeaseSeconds" integer DEFAULT NULL)
RETURNS SETOF usp_dvr_user_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY SELECT u.user_name::varchar, NULL::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
                          u.lease_seconds,
                          CASE WHEN u.taken AND u.lease_renewed IS NOT NULL
                               THEN floor(extract(epoch FROM clock_timestamp() - u.lease_renewed))::integer END
        FROM dvr_tarsen_users u WHERE u.id_dvr_config = "ID_DVR_Config" ORDER BY u.user_name;
    WHEN 9 THEN
      PERFORM pg_advisory_xact_lock(hashtext('dvr_tarsen_users'), "ID_DVR_Config");
      RETURN QUERY UPDATE dvr_tarsen_users u
          SET taken = true, taken_time = localtimestamp(0), holder = "Holder", lease_renewed = clock_timestamp(),
              lease_seconds = coalesce("LeaseSeconds", 30)
        WHERE u.id_dvr_config = "ID_DVR_Config"
          -- Asked again of the row itself, so a renewal that commits while this take waits for the row wins.
          AND ((NOT u.taken AND (u.lease_renewed IS NULL
                                 OR clock_timestamp() - u.lease_renewed > 2 * u.lease_seconds * interval '1 second'))
               OR (u.taken AND u.holder = "Holder" AND "Holder" <> '') OR (u.taken AND u.lease_renewed IS NULL)
               OR (u.taken AND clock_timestamp() - u.lease_renewed > 3 * u.lease_seconds * interval '1 second'))
          AND u.user_name = (SELECT f.user_name FROM dvr_tarsen_users f
                              WHERE f.id_dvr_config = "ID_DVR_Config"
                                AND ((NOT f.taken
                                      AND (f.lease_renewed IS NULL
                                           OR clock_timestamp() - f.lease_renewed
                                              > 2 * f.lease_seconds * interval '1 second'))
                                     OR (f.taken AND f.holder = "Holder" AND "Holder" <> '')
                                     OR (f.taken AND f.lease_renewed IS NULL)
                                     OR (f.taken AND clock_timestamp() - f.lease_renewed
                                                     > 3 * f.lease_seconds * interval '1 second'))
                              ORDER BY CASE WHEN f.taken AND f.holder = "Holder" AND "Holder" <> '' THEN 0
                                            WHEN NOT f.taken THEN 1 ELSE 2 END,
                                       f.user_name
                              LIMIT 1)
        RETURNING u.user_name::varchar, u.password::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
                  u.lease_seconds, 0;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Tarsen_Users_Select has no variant for @CmdIndex=%',
        coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

CREATE FUNCTION "usp_DVR_Tarsen_Users_Insert"("CmdIndex" smallint DEFAULT NULL,
                                              "ID_DVR_Config" integer DEFAULT NULL,
                                              "UserName" varchar DEFAULT NULL, "Password" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_user_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY INSERT INTO dvr_tarsen_users AS u (id_dvr_config, user_name, password)
        VALUES ("ID_DVR_Config", "UserName", coalesce("Password", ''))
        RETURNING u.user_name::varchar, u.password::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
                  u.lease_seconds, NULL::integer;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Tarsen_Users_Insert has no variant for @CmdIndex=%',
        coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

-- 1 gives a login back; with @Holder, only while @Holder holds it (a holder
-- whose lease lapsed and was taken over gives nothing back). No row when
-- nothing was given back.
-- 2 renews the lease @Holder holds on the login; no row when @Holder holds it
-- no longer (it was given back, or taken over after its lease lapsed).
-- 3 stores @Password (encrypted) as the login's password; a host that holds
-- the login keeps it, its next log-in uses the new one.
CREATE FUNCTION "usp_DVR_Tarsen_Users_Update"("CmdIndex" smallint DEFAULT NULL,
                                              "ID_DVR_Config" integer DEFAULT NULL,
                                              "UserName" varchar DEFAULT NULL,
                                              "Holder" varchar DEFAULT NULL,
                                              "Password" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_user_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      -- Given back by someone other than its holder (an operator's release), the
      -- login keeps its holder's last renewal: no taker gets it for two lease
      -- periods, time enough for that holder to find out and end its session.
      RETURN QUERY UPDATE dvr_tarsen_users u
          SET taken = false, taken_time = NULL, holder = NULL,
              lease_renewed = CASE WHEN "Holder" IS NULL AND u.taken AND u.holder IS NOT NULL
                                   THEN u.lease_renewed END,
              lease_seconds = CASE WHEN "Holder" IS NULL AND u.taken AND u.holder IS NOT NULL
                                   THEN u.lease_seconds END
        WHERE u.id_dvr_config = "ID_DVR_Config" AND u.user_name = "UserName"
          AND ("Holder" IS NULL OR u.holder IS NULL OR u.holder = "Holder")
        RETURNING u.user_name::varchar, NULL::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
                  u.lease_seconds, NULL::integer;
    WHEN 2 THEN
      RETURN QUERY UPDATE dvr_tarsen_users u SET lease_renewed = clock_timestamp()
        WHERE u.id_dvr_config = "ID_DVR_Config" AND u.user_name = "UserName" AND u.taken AND u.holder = "Holder"
        RETURNING u.user_name::varchar, NULL::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
                  u.lease_seconds, 0;
    WHEN 3 THEN
      RETURN QUERY UPDATE dvr_tarsen_users u SET password = coalesce("Password", '')
        WHERE u.id_dvr_config = "ID_DVR_Config" AND u.user_name = "UserName"
        RETURNING u.user_name::varchar, NULL::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
                  u.lease_seconds, NULL::integer;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Tarsen_Users_Update has no variant for @CmdIndex=%',
        coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;

-- Looking after the rows ("vistrand db"). Each is one statement: all or
-- nothing. A login is held by a live host while it is taken and its lease
-- has not lapsed (a taken login without a lease counts as held: nobody can
-- tell that its holder is gone). Removals queue on the lock of the takers
-- (usp_DVR_Tarsen_Users_Select 9), so no login is taken while it goes.
-- 1 removes DVR @ID with its cameras and logins unless a live host holds one
-- of its logins; its alarm rows stay. No row when nothing was removed.
CREATE FUNCTION "usp_DVR_Config_Delete"("CmdIndex" smallint DEFAULT NULL, "ID" integer DEFAULT NULL)
RETURNS SETOF usp_dvr_config_row LANGUAGE plpgsql AS $$
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Config_Delete has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END IF;
  PERFORM pg_advisory_xact_lock(hashtext('dvr_tarsen_users'), "ID");
  RETURN QUERY DELETE FROM dvr_config c
    WHERE c.id = "ID"
      AND NOT EXISTS (SELECT 1 FROM dvr_tarsen_users u
                       WHERE u.id_dvr_config = c.id AND u.taken
                         AND (u.lease_renewed IS NULL
                              OR clock_timestamp() - u.lease_renewed <= 3 * u.lease_seconds * interval '1 second'))
    RETURNING c.id, c.global_address_id::varchar, c.dvr_name::varchar, c.ip::varchar;
END $$;

-- 1 renames DVR @ID to @DVRName.
CREATE FUNCTION "usp_DVR_Config_Update"("CmdIndex" smallint DEFAULT NULL, "ID" integer DEFAULT NULL,
                                        "DVRName" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_config_row LANGUAGE plpgsql AS $$
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Config_Update has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END IF;
  RETURN QUERY UPDATE dvr_config c SET dvr_name = coalesce("DVRName", '') WHERE c.id = "ID"
    RETURNING c.id, c.global_address_id::varchar, c.dvr_name::varchar, c.ip::varchar;
END $$;

-- 1 removes camera @CameraIndex of DVR @ID_DVR_Config.
CREATE FUNCTION "usp_DVR_Cameras_Delete"("CmdIndex" smallint DEFAULT NULL, "ID_DVR_Config" integer DEFAULT NULL,
                                         "CameraIndex" integer DEFAULT NULL)
RETURNS SETOF usp_dvr_camera_row LANGUAGE plpgsql AS $$
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Cameras_Delete has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END IF;
  RETURN QUERY DELETE FROM dvr_cameras m
    WHERE m.id_dvr_config = "ID_DVR_Config" AND m.camera_index = "CameraIndex"
    RETURNING m.id_dvr_config, m.camera_index, m.camera_name::varchar, m.global_address_id::varchar;
END $$;

-- 1 removes login @UserName of DVR @ID_DVR_Config unless a live host holds it.
CREATE FUNCTION "usp_DVR_Tarsen_Users_Delete"("CmdIndex" smallint DEFAULT NULL,
                                              "ID_DVR_Config" integer DEFAULT NULL,
                                              "UserName" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_user_row LANGUAGE plpgsql AS $$
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Tarsen_Users_Delete has no variant for @CmdIndex=%',
      coalesce("CmdIndex"::text, '(not set)');
  END IF;
  PERFORM pg_advisory_xact_lock(hashtext('dvr_tarsen_users'), "ID_DVR_Config");
  RETURN QUERY DELETE FROM dvr_tarsen_users u
    WHERE u.id_dvr_config = "ID_DVR_Config" AND u.user_name = "UserName"
      AND NOT (u.taken AND (u.lease_renewed IS NULL
                            OR clock_timestamp() - u.lease_renewed <= 3 * u.lease_seconds * interval '1 second'))
    RETURNING u.user_name::varchar, NULL::varchar, u.taken::integer, u.taken_time, u.holder::varchar,
              u.lease_seconds, NULL::integer;
END $$;

-- The live hosts (docs/database.md, "Live hosts"). A host is live while its
-- row was beaten within three of its periods, by the database's clock.
-- 1 lists the live hosts with the age of their last beat in milliseconds,
-- by host name.
CREATE FUNCTION "usp_DVR_Hosts_Select"("CmdIndex" smallint DEFAULT NULL)
RETURNS SETOF usp_dvr_host_row LANGUAGE plpgsql AS $$
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Hosts_Select has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END IF;
  RETURN QUERY SELECT h.host::varchar, h.lease_seconds,
                      floor(extract(epoch FROM clock_timestamp() - h.beat) * 1000)::integer, h.dvrs::varchar,
                      h.serving::varchar
    FROM dvr_hosts h
   WHERE clock_timestamp() - h.beat <= 3 * h.lease_seconds * interval '1 second'
   ORDER BY h.host;
END $$;

-- 1 beats @Host's row, in one statement: made or brought up to date with
-- @LeaseSeconds (30 when not given), @DVRs and @Serving, beat now. Returns it.
CREATE FUNCTION "usp_DVR_Hosts_Update"("CmdIndex" smallint DEFAULT NULL, "Host" varchar DEFAULT NULL,
                                       "LeaseSeconds" integer DEFAULT NULL, "DVRs" varchar DEFAULT NULL,
                                       "Serving" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_host_row LANGUAGE plpgsql AS $$
BEGIN
  IF "CmdIndex" IS DISTINCT FROM 1 THEN
    RAISE EXCEPTION 'usp_DVR_Hosts_Update has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END IF;
  RETURN QUERY INSERT INTO dvr_hosts AS h (host, beat, lease_seconds, dvrs, serving)
    VALUES ("Host", clock_timestamp(), coalesce("LeaseSeconds", 30), coalesce("DVRs", ''), coalesce("Serving", ''))
    ON CONFLICT (host) DO UPDATE
      SET beat = excluded.beat, lease_seconds = excluded.lease_seconds, dvrs = excluded.dvrs,
          serving = excluded.serving
    RETURNING h.host::varchar, h.lease_seconds, 0, h.dvrs::varchar, h.serving::varchar;
END $$;

-- 1 removes @Host's row (a clean exit); 2 removes the rows of every host
-- gone (not beaten for three of its periods). The rows removed.
CREATE FUNCTION "usp_DVR_Hosts_Delete"("CmdIndex" smallint DEFAULT NULL, "Host" varchar DEFAULT NULL)
RETURNS SETOF usp_dvr_host_row LANGUAGE plpgsql AS $$
BEGIN
  CASE "CmdIndex"
    WHEN 1 THEN
      RETURN QUERY DELETE FROM dvr_hosts h WHERE h.host = "Host"
        RETURNING h.host::varchar, h.lease_seconds, NULL::integer, h.dvrs::varchar, h.serving::varchar;
    WHEN 2 THEN
      RETURN QUERY DELETE FROM dvr_hosts h
        WHERE clock_timestamp() - h.beat > 3 * h.lease_seconds * interval '1 second'
        RETURNING h.host::varchar, h.lease_seconds, NULL::integer, h.dvrs::varchar, h.serving::varchar;
    ELSE
      RAISE EXCEPTION 'usp_DVR_Hosts_Delete has no variant for @CmdIndex=%', coalesce("CmdIndex"::text, '(not set)');
  END CASE;
END $$;
