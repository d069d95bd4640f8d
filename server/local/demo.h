#pragma once
// The server objects of the application schema (TLVR) and of the utility
// schema (VESK_UTIL) on the local database, and the demo database.
#include <QString>

namespace vesk::server {

// Registers the built-in procedures and functions of both schemas with the
// local database. Idempotent; both programs call it at start-up.
void registerLocalServerObjects();

// Demo users and their passwords.
inline constexpr const char *kDemoDatabase = "DEMO";
inline constexpr const char *kTlvrPassword = "TLVR";
inline constexpr const char *kZentorPassword = "ZENTOR";
inline constexpr const char *kVeskUtilPassword = "VESK_UTIL";
inline constexpr const char *kSystemPassword = "MANAGER";
// Owner of the audit tables of the audit server.
inline constexpr const char *kVeskAuditPassword = "VESK_AUDIT";
// Owner of the warehouse's process tables, in the second database.
inline constexpr const char *kDorlinPassword = "DORLIN";

// The demo's second database (the warehouse behind the link DORLIN): the
// folder beside the demo's, named as it with "_DW".
QString warehouseFolder(const QString &demoFolder);

// Creates the demo database in `folder` (users TLVR, ZENTOR, VESK_UTIL,
// VESK_AUDIT and SYSTEM, their tables, triggers, rows, roles and grants, the
// links DORLIN and VESKAUDT) and its warehouse beside it (warehouseFolder). An existing local
// database there is replaced; a folder holding anything else is refused with
// an EOracleError and left as it is. Registers the server objects first.
void createDemoDatabase(const QString &folder);

} // namespace vesk::server
