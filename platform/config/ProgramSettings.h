#pragma once
// The program's built-in settings that no configuration file carries.
#include <QString>

namespace platform::config {

// The database login every connection of the program uses: user, password
// and role. The environment's ISC_USER and ISC_PASSWORD override the user
// and the password (platform::db::applyCredentials).
struct DatabaseLogin {
  QString user;
  QString password;
  QString role;
};
inline const DatabaseLogin kDatabaseLogin{QStringLiteral("KDJPTCB7"), QStringLiteral("wumo"),
                                          QStringLiteral("RoleName")};

}  // namespace platform::config
