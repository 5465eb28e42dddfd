-- Vistrand host procedures, SQLite flavour (schema version 3).
-- SQLite has no stored procedures: each (name, command index) keeps one SQL
-- statement whose parameters are written @Name. The program prepares the
-- statement of the command index it is given and binds every value by name.
-- vistrand_integer() and vistrand_datetime() are the program's own functions:
-- they turn the texts the callers pass into numbers and timestamps, and refuse
-- a text that is neither.

DELETE FROM procedures;

INSERT INTO procedures (name, cmd_index, body) VALUES

-- DVR configuration rows: 1 lists them all, 15 finds the DVR at @IP.
('usp_DVR_Config_Select', 1,
 'SELECT id AS ID, global_address_id AS GlobalAddressID, dvr_name AS DVRName, ip AS DVRIP
    FROM dvr_config ORDER BY id'),
('usp_DVR_Config_Select', 15,
 'SELECT id AS ID, global_address_id AS GlobalAddressID, dvr_name AS DVRName, ip AS DVRIP
    FROM dvr_config WHERE ip = @IP'),
('usp_DVR_Config_Insert', 1,
 'INSERT INTO dvr_config (ip, global_address_id, dvr_name)
  VALUES (@IP, coalesce(@GlobalAddressID, ''''), coalesce(@DVRName, ''''))
  RETURNING id AS ID, global_address_id AS GlobalAddressID, dvr_name AS DVRName, ip AS DVRIP'),

-- Cameras: 1 lists those of a DVR, 2 finds one by its 0-based index.
('usp_DVR_Cameras_Select', 1,
 'SELECT id_dvr_config AS ID_DVR_Config, camera_index AS CameraIndex, camera_name AS CameraName,
         global_address_id AS GlobalAddressID
    FROM dvr_cameras WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) ORDER BY camera_index'),
('usp_DVR_Cameras_Select', 2,
 'SELECT id_dvr_config AS ID_DVR_Config, camera_index AS CameraIndex, camera_name AS CameraName,
         global_address_id AS GlobalAddressID
    FROM dvr_cameras
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND camera_index = vistrand_integer(@CameraIndex)'),
('usp_DVR_Cameras_Insert', 1,
 'INSERT INTO dvr_cameras (id_dvr_config, camera_index, camera_name, global_address_id)
  VALUES (vistrand_integer(@ID_DVR_Config), vistrand_integer(@CameraIndex), @CameraName,
          coalesce(@GlobalAddressID, ''''))
  RETURNING id_dvr_config AS ID_DVR_Config, camera_index AS CameraIndex, camera_name AS CameraName,
            global_address_id AS GlobalAddressID'),

-- Alarms: 1 stores one (times arrive as "MM/DD/YYYY hh:mm:ss AM/PM"; @blnMotion defaults to 0;
-- @DeliveryKey, when given, names the row once for all: storing it again is refused as a row that exists).
('usp_DVR_Alarms_Insert', 1,
 'INSERT INTO dvr_alarms (id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion,
                          delivery_key)
  VALUES (vistrand_integer(@ID_DVR_Config), @CameraName, vistrand_datetime(@StartTime),
          vistrand_datetime(@EndTime), vistrand_integer(@Frames), @AlarmType,
          coalesce(vistrand_integer(@blnMotion), 0), @DeliveryKey)
  RETURNING id AS ID, id_dvr_config AS ID_DVR_Config, camera_name AS CameraName, start_time AS StartTime,
            end_time AS EndTime, frames AS Frames, alarm_type AS AlarmType, bln_motion AS blnMotion,
            delivery_key AS DeliveryKey'),
-- Alarms in a batch: 1 stores the rows of @Rows, a JSON array of objects holding the parameters of
-- usp_DVR_Alarms_Insert (named without "@"), in array order, in one statement, all or none: any
-- refusal (a row that exists already included) refuses the whole batch.
('usp_DVR_Alarms_Insert_Batch', 1,
 'INSERT INTO dvr_alarms (id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion,
                          delivery_key)
  SELECT vistrand_integer(r.value ->> ''$.ID_DVR_Config''), r.value ->> ''$.CameraName'',
         vistrand_datetime(r.value ->> ''$.StartTime''), vistrand_datetime(r.value ->> ''$.EndTime''),
         vistrand_integer(r.value ->> ''$.Frames''), r.value ->> ''$.AlarmType'',
         coalesce(vistrand_integer(r.value ->> ''$.blnMotion''), 0), r.value ->> ''$.DeliveryKey''
    FROM json_each(@Rows) AS r ORDER BY r.key'),
-- 1 lists the newest alarms of a DVR, at most @MaxRows (100 when not given).
('usp_DVR_Alarms_Select', 1,
 'SELECT id AS ID, id_dvr_config AS ID_DVR_Config, camera_name AS CameraName, start_time AS StartTime,
         end_time AS EndTime, frames AS Frames, alarm_type AS AlarmType, bln_motion AS blnMotion,
         delivery_key AS DeliveryKey
    FROM dvr_alarms WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config)
   ORDER BY start_time DESC, id DESC LIMIT coalesce(vistrand_integer(@MaxRows), 100)'),

-- DVR logins. Every statement that hands out, renews or gives back a login
-- is one statement (a write transaction of its own), so two takers never get
-- the same login; lease ages are measured on the database's clock, so hosts
-- whose clocks disagree still agree on them. @LeaseSeconds defaults to 30.
-- 1 lists those of a DVR (without passwords), with the holder and the age of
-- its lease in whole seconds.
('usp_DVR_Tarsen_Users_Select', 1,
 'SELECT user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime,
         holder AS Holder, lease_seconds AS LeaseSeconds,
         CASE WHEN taken = 1 AND lease_renewed IS NOT NULL
              THEN CAST((julianday(''now'') - julianday(lease_renewed)) * 86400 AS INTEGER) END AS LeaseAge
    FROM dvr_tarsen_users WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) ORDER BY user_name'),
-- 9 takes a login for @Holder: the one @Holder holds already (a server object
-- started again takes its own back), else a free one (one given back under a
-- live holder by someone else only two of its periods after that holder last
-- renewed it), else one whose lease was not renewed for three of its
-- periods; the first by name of each kind.
('usp_DVR_Tarsen_Users_Select', 9,
 'UPDATE dvr_tarsen_users
     SET taken = 1, taken_time = datetime(''now'', ''localtime''), holder = @Holder,
         lease_renewed = strftime(''%Y-%m-%d %H:%M:%f'', ''now''),
         lease_seconds = coalesce(vistrand_integer(@LeaseSeconds), 30)
   WHERE rowid = (SELECT rowid FROM dvr_tarsen_users
                   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config)
                     AND ((taken = 0
                           AND (lease_renewed IS NULL
                                OR (julianday(''now'') - julianday(lease_renewed)) * 86400 > 2 * lease_seconds))
                          OR (taken = 1 AND holder = @Holder AND @Holder <> '''')
                          OR (taken = 1 AND lease_renewed IS NULL)
                          OR (taken = 1
                              AND (julianday(''now'') - julianday(lease_renewed)) * 86400 > 3 * lease_seconds))
                   ORDER BY CASE WHEN taken = 1 AND holder = @Holder AND @Holder <> '''' THEN 0
                                 WHEN taken = 0 THEN 1 ELSE 2 END,
                            user_name
                   LIMIT 1)
  RETURNING user_name AS UserName, password AS Password, taken AS blnTaken, taken_time AS TakenTime,
            holder AS Holder, lease_seconds AS LeaseSeconds, 0 AS LeaseAge'),
('usp_DVR_Tarsen_Users_Insert', 1,
 'INSERT INTO dvr_tarsen_users (id_dvr_config, user_name, password)
  VALUES (vistrand_integer(@ID_DVR_Config), @UserName, coalesce(@Password, ''''))
  RETURNING user_name AS UserName, password AS Password, taken AS blnTaken, taken_time AS TakenTime,
            holder AS Holder, lease_seconds AS LeaseSeconds, NULL AS LeaseAge'),
-- 1 gives a login back; with @Holder, only while @Holder holds it (a holder
-- whose lease lapsed and was taken over gives nothing back). No row when
-- nothing was given back.
-- Given back by someone other than its holder (an operator's release), the
-- login keeps its holder's last renewal: no taker gets it for two lease
-- periods, time enough for that holder to find out and end its session.
('usp_DVR_Tarsen_Users_Update', 1,
 'UPDATE dvr_tarsen_users
     SET taken = 0, taken_time = NULL, holder = NULL,
         lease_renewed = CASE WHEN @Holder IS NULL AND taken = 1 AND holder IS NOT NULL THEN lease_renewed END,
         lease_seconds = CASE WHEN @Holder IS NULL AND taken = 1 AND holder IS NOT NULL THEN lease_seconds END
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName
     AND (@Holder IS NULL OR holder IS NULL OR holder = @Holder)
  RETURNING user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime,
            holder AS Holder, lease_seconds AS LeaseSeconds, NULL AS LeaseAge'),
-- 2 renews the lease @Holder holds on the login; no row when @Holder holds it
-- no longer (it was given back, or taken over after its lease lapsed).
('usp_DVR_Tarsen_Users_Update', 2,
 'UPDATE dvr_tarsen_users SET lease_renewed = strftime(''%Y-%m-%d %H:%M:%f'', ''now'')
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName
     AND taken = 1 AND holder = @Holder
  RETURNING user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime,
            holder AS Holder, lease_seconds AS LeaseSeconds, 0 AS LeaseAge'),

-- Looking after the rows ("vistrand db"). Each is one statement: all or
-- nothing. A login is held by a live host while it is taken and its lease
-- has not lapsed (a taken login without a lease counts as held: nobody can
-- tell that its holder is gone).
-- 1 removes DVR @ID with its cameras and logins unless a live host holds one
-- of its logins; its alarm rows stay. No row when nothing was removed.
('usp_DVR_Config_Delete', 1,
 'DELETE FROM dvr_config
   WHERE id = vistrand_integer(@ID)
     AND NOT EXISTS (SELECT 1 FROM dvr_tarsen_users u
                      WHERE u.id_dvr_config = dvr_config.id AND u.taken = 1
                        AND (u.lease_renewed IS NULL
                             OR (julianday(''now'') - julianday(u.lease_renewed)) * 86400 <= 3 * u.lease_seconds))
  RETURNING id AS ID, global_address_id AS GlobalAddressID, dvr_name AS DVRName, ip AS DVRIP'),
-- 1 renames DVR @ID to @DVRName.
('usp_DVR_Config_Update', 1,
 'UPDATE dvr_config SET dvr_name = coalesce(@DVRName, '''') WHERE id = vistrand_integer(@ID)
  RETURNING id AS ID, global_address_id AS GlobalAddressID, dvr_name AS DVRName, ip AS DVRIP'),
-- 1 removes camera @CameraIndex of DVR @ID_DVR_Config.
('usp_DVR_Cameras_Delete', 1,
 'DELETE FROM dvr_cameras
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND camera_index = vistrand_integer(@CameraIndex)
  RETURNING id_dvr_config AS ID_DVR_Config, camera_index AS CameraIndex, camera_name AS CameraName,
            global_address_id AS GlobalAddressID'),
-- 1 removes login @UserName of DVR @ID_DVR_Config unless a live host holds it.
('usp_DVR_Tarsen_Users_Delete', 1,
 'DELETE FROM dvr_tarsen_users
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName
     AND NOT (taken = 1
              AND (lease_renewed IS NULL
                   OR (julianday(''now'') - julianday(lease_renewed)) * 86400 <= 3 * lease_seconds))
  RETURNING user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime,
            holder AS Holder, lease_seconds AS LeaseSeconds, NULL AS LeaseAge'),
-- 3 stores @Password (encrypted) as the password of login @UserName of DVR
-- @ID_DVR_Config; a host that holds the login keeps it, its next log-in uses the new one.
('usp_DVR_Tarsen_Users_Update', 3,
 'UPDATE dvr_tarsen_users SET password = coalesce(@Password, '''')
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName
  RETURNING user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime,
            holder AS Holder, lease_seconds AS LeaseSeconds, NULL AS LeaseAge'),

-- The live hosts (docs/database.md, "Live hosts"). A host is live while its
-- row was beaten within three of its periods, by the database's clock.
-- 1 lists the live hosts with the age of their last beat in milliseconds,
-- by host name.
('usp_DVR_Hosts_Select', 1,
 'SELECT host AS Host, lease_seconds AS LeaseSeconds,
         CAST((julianday(''now'') - julianday(beat)) * 86400000 AS INTEGER) AS BeatAgeMs,
         dvrs AS DVRs, serving AS Serving
    FROM dvr_hosts
   WHERE (julianday(''now'') - julianday(beat)) * 86400 <= 3 * lease_seconds
   ORDER BY host'),
-- 1 beats @Host's row, in one statement: made or brought up to date with
-- @LeaseSeconds (30 when not given), @DVRs and @Serving, beat now. Returns it.
('usp_DVR_Hosts_Update', 1,
 'INSERT INTO dvr_hosts (host, beat, lease_seconds, dvrs, serving)
  VALUES (@Host, strftime(''%Y-%m-%d %H:%M:%f'', ''now''), coalesce(vistrand_integer(@LeaseSeconds), 30),
          coalesce(@DVRs, ''''), coalesce(@Serving, ''''))
  ON CONFLICT (host) DO UPDATE
     SET beat = excluded.beat, lease_seconds = excluded.lease_seconds, dvrs = excluded.dvrs,
         serving = excluded.serving
  RETURNING host AS Host, lease_seconds AS LeaseSeconds, 0 AS BeatAgeMs, dvrs AS DVRs, serving AS Serving'),
-- 1 removes the row of @Host (a clean exit); 2 removes the rows of every host
-- gone (not beaten for three of its periods). The rows removed.
('usp_DVR_Hosts_Delete', 1,
 'DELETE FROM dvr_hosts WHERE host = @Host
  RETURNING host AS Host, lease_seconds AS LeaseSeconds, NULL AS BeatAgeMs, dvrs AS DVRs, serving AS Serving'),
('usp_DVR_Hosts_Delete', 2,
 'DELETE FROM dvr_hosts WHERE (julianday(''now'') - julianday(beat)) * 86400 > 3 * lease_seconds
  RETURNING host AS Host, lease_seconds AS LeaseSeconds, NULL AS BeatAgeMs, dvrs AS DVRs, serving AS Serving');
