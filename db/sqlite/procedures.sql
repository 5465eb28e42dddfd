-- Vistrand host procedures, SQLite flavour (schema version 1).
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

-- Alarms: 1 stores one (times arrive as "MM/DD/YYYY hh:mm:ss AM/PM"; @blnMotion defaults to 0).
('usp_DVR_Alarms_Insert', 1,
 'INSERT INTO dvr_alarms (id_dvr_config, camera_name, start_time, end_time, frames, alarm_type, bln_motion)
  VALUES (vistrand_integer(@ID_DVR_Config), @CameraName, vistrand_datetime(@StartTime),
          vistrand_datetime(@EndTime), vistrand_integer(@Frames), @AlarmType,
          coalesce(vistrand_integer(@blnMotion), 0))
  RETURNING id AS ID, id_dvr_config AS ID_DVR_Config, camera_name AS CameraName, start_time AS StartTime,
            end_time AS EndTime, frames AS Frames, alarm_type AS AlarmType, bln_motion AS blnMotion'),
-- 1 lists the newest alarms of a DVR, at most @MaxRows (100 when not given).
('usp_DVR_Alarms_Select', 1,
 'SELECT id AS ID, id_dvr_config AS ID_DVR_Config, camera_name AS CameraName, start_time AS StartTime,
         end_time AS EndTime, frames AS Frames, alarm_type AS AlarmType, bln_motion AS blnMotion
    FROM dvr_alarms WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config)
   ORDER BY start_time DESC, id DESC LIMIT coalesce(vistrand_integer(@MaxRows), 100)'),

-- DVR logins: 1 lists those of a DVR (without passwords); 9 takes one free
-- login in a single statement, so two takers never get the same one.
('usp_DVR_Tarsen_Users_Select', 1,
 'SELECT user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime
    FROM dvr_tarsen_users WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) ORDER BY user_name'),
('usp_DVR_Tarsen_Users_Select', 9,
 'UPDATE dvr_tarsen_users SET taken = 1, taken_time = datetime(''now'', ''localtime'')
   WHERE rowid = (SELECT rowid FROM dvr_tarsen_users
                   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND taken = 0
                   ORDER BY user_name LIMIT 1)
  RETURNING user_name AS UserName, password AS Password, taken AS blnTaken, taken_time AS TakenTime'),
('usp_DVR_Tarsen_Users_Insert', 1,
 'INSERT INTO dvr_tarsen_users (id_dvr_config, user_name, password)
  VALUES (vistrand_integer(@ID_DVR_Config), @UserName, coalesce(@Password, ''''))
  RETURNING user_name AS UserName, password AS Password, taken AS blnTaken, taken_time AS TakenTime'),
-- 1 gives a taken login back.
('usp_DVR_Tarsen_Users_Update', 1,
 'UPDATE dvr_tarsen_users SET taken = 0, taken_time = NULL
   WHERE id_dvr_config = vistrand_integer(@ID_DVR_Config) AND user_name = @UserName
  RETURNING user_name AS UserName, NULL AS Password, taken AS blnTaken, taken_time AS TakenTime');
