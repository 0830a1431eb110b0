// The shared records and enumerations of the application, with their JSON
// forms. Records are plain values with public fields; holders treat them as
// immutable and change one by building a modified copy (copyWith on
// AppSettings and Contact) that they hand to its owner, the controller.
#pragma once

#include "app/models/account.h"
#include "app/models/app_settings.h"
#include "app/models/connection_log_entry.h"
#include "app/models/contact.h"
#include "app/models/date_time.h"
#include "app/models/device_key_pair.h"
#include "app/models/enums.h"
#include "app/models/incoming_request.h"
#include "app/models/json_read.h"
#include "app/models/permission_status.h"
#include "app/models/remote_file_entry.h"
#include "app/models/screen_info.h"
#include "app/models/session_record.h"
