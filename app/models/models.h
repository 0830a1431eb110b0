// SPDX-License-Identifier: GPL-3.0-or-later
// The shared records and enumerations of the application, with their JSON
// forms. Records are plain values with public fields; holders treat them as
// immutable and change one by building a modified copy (copyWith on
// AppSettings and Contact) that they hand to its owner, the controller.
#pragma once

#include "app/models/app_settings.h"
#include "app/models/connection_log_entry.h"
#include "app/models/device_key_pair.h"
#include "app/models/incoming_request.h"
#include "app/models/permission_status.h"
#include "base/date_time.h"
#include "base/json_read.h"
#include "protocol/account/account.h"
#include "protocol/account/contact.h"
#include "protocol/account/session_record.h"
#include "protocol/control/screen_info.h"
#include "protocol/enums.h"
#include "protocol/files/remote_file_entry.h"
