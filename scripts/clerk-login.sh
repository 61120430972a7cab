#!/usr/bin/env bash
# A clerk's own login on the Firebird server, granted the role the module
# asks for (RoleName), with its password in a file of the clerk's alone that
# the start script reads (README, "Install it for the clerks"):
#
#   scripts/clerk-login.sh [--ini FILE] [--admin LOGIN] add CLERK
#   scripts/clerk-login.sh [--ini FILE] [--admin LOGIN] remove CLERK
#
# CLERK is the clerk's user name on this machine; the server's login has the
# same name (the server keeps it in upper case). "add" makes the login, or
# gives it a new password, made up here and shown to no one; grants it the
# role in the accounting database and in the reference database that
# VELQ.INI names (--ini, by default /opt/tcera/VELQ.INI); puts the password
# into ~CLERK/.tcera-password (mode 600, the clerk's own, written whole by
# the clerk's own user and then renamed into place); and connects as the
# clerk to check it. "remove" takes the role back in both databases, drops
# the login and removes the file. Both are safe to run again.
#
# Run as root on the clerk's machine, with the server running. The
# administrator's login (--admin, by default TCERA_ADM: the databases' owner,
# made with "grant admin role", see README "Server mode" step 2) is asked for
# its password, read from the terminal without showing it (from the first
# line of standard input when that is not a terminal). No password ever goes
# on a command line: they reach isql-fb in its environment and on its
# standard input. Every check is made before anything is changed.
set -euo pipefail

usage() { sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; }
fail() { echo "clerk-login.sh: $*" >&2; exit 1; }

ini=/opt/tcera/VELQ.INI
admin=TCERA_ADM
args=()
while (($#)); do
  case "$1" in
    --ini) (($# >= 2)) || fail "--ini needs a file"; ini="$2"; shift 2 ;;
    --admin) (($# >= 2)) || fail "--admin needs a login"; admin="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    -*) echo "clerk-login.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) args+=("$1"); shift ;;
  esac
done
if ((${#args[@]} != 2)) || [[ "${args[0]}" != add && "${args[0]}" != remove ]]; then
  usage >&2
  exit 2
fi
action="${args[0]}"
clerk="${args[1]}"

# --- Checks: nothing is changed until all of them have passed. ---

[ "$(id -u)" = 0 ] || fail "run it as root (it writes into the clerk's home folder as the clerk)"
for tool in isql-fb runuser mktemp; do
  command -v "$tool" >/dev/null || fail "$tool is missing (isql-fb: Debian package firebird3.0-utils)"
done

# A plain name, the same for the server and this machine: unquoted, the
# server takes it in upper case, as it takes the name the module connects
# with.
[[ "$clerk" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]] ||
  fail "'$clerk' cannot be a server login: a letter, then letters, digits or '_', 31 at most"
[[ "$admin" =~ ^[A-Za-z][A-Za-z0-9_$]{0,30}$ ]] || fail "'$admin' is not a login name"
login="${clerk^^}"
case "$login" in
  SYSDBA|"${admin^^}") fail "$login is the server's administrator, not a clerk" ;;
esac

# The clerk's home folder, where the password file goes. It must be the
# clerk's and closed to other writers, or another user could put his own
# file in its place.
home=""
if entry="$(getent passwd "$clerk")"; then
  IFS=: read -r _ _ uid _ _ home _ <<<"$entry"
  [ -d "$home" ] || fail "the home folder of $clerk ($home) is not there"
  read -r owner mode <<<"$(stat -L -c '%u %a' -- "$home")"
  [ "$owner" = "$uid" ] || fail "the home folder $home is not $clerk's own"
  (( (8#$mode & 8#022) == 0 )) || fail "others may write into $home (mode $mode): the password file would not be $clerk's alone"
  file="$home/.tcera-password"
  if [ -e "$file" ] && [ ! -L "$file" ] && [ ! -f "$file" ]; then
    fail "$file is there and is not a file: remove it first"
  fi
elif [ "$action" = add ]; then
  fail "no user $clerk on this machine"
fi

# VELQ.INI as the module reads it (platform/config/IniFile.cpp): section
# [VELQ], names in any case, blanks around names and values dropped, one
# pair of quotes around a value dropped, the first of a repeated key kept.
[ -f "$ini" ] && [ -r "$ini" ] || fail "$ini is not a readable file (--ini names another)"
ini_value() {
  awk -v want="$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]')" '
    function trim(s) { gsub(/^[ \t\r\v\f\032]+|[ \t\r\v\f\032]+$/, "", s); return s }
    { line = trim($0) }
    line == "" || substr(line, 1, 1) == ";" { next }
    substr(line, 1, 1) == "[" && match(line, /\][^\]]*$/) > 2 {
      name = tolower(substr(line, 2, RSTART - 2))
      inside = !(name in seen) && name == "velq"
      seen[name] = 1
      next
    }
    inside && (eq = index(line, "=")) > 0 && tolower(trim(substr(line, 1, eq - 1))) == want && !found {
      v = trim(substr(line, eq + 1))
      q = substr(v, 1, 1)
      if (length(v) >= 2 && (q == "\"" || q == "\047") && substr(v, length(v), 1) == q) v = substr(v, 2, length(v) - 2)
      print v
      found = 1
    }' "$ini"
}
server="$(ini_value Servidor)"
[ -n "$server" ] || fail "$ini names no server (Servidor): an installation without a server has no logins"
year="$(ini_value Ano)"
[[ "$year" =~ ^[0-9]+$ ]] || fail "$ini gives no year (Ano)"
data="$(ini_value Caminho_Base_Dados)"
[ -n "$data" ] || fail "$ini gives no data folder (Caminho_Base_Dados)"
sep='\'
[ "$(ini_value SO_Servidor)" = LINUX ] && sep=/
# The two databases the module opens (app/startup/PathResolver.cpp, codes B
# and TB): the reference database's folder is the data folder up to its first
# VELQ_8, unless VELQ.INI gives it.
accounting="$server:${data}ARQ$year${sep}VELQ$year.FDB"
ref_server="$(ini_value ServidorTABDEF)"
ref_data="$(ini_value Caminho_Base_Dados_TABDEF)"
if [ -z "$ref_data" ]; then
  upper="${data^^}"
  rest="${upper#*VELQ_8}"
  ref_data="$data"
  [ "$rest" != "$upper" ] && ref_data="${data:0:$((${#data} - ${#rest}))}"
fi
ref_folder="${ref_server:-$server}:$ref_data"
[[ "$ref_folder" == *"$sep" ]] || ref_folder+="$sep"
reference="${ref_folder}TABDEF${sep}TCE_PCASP.FDB"

if [ -t 0 ]; then
  read -r -s -p "Password of the login $admin: " admin_pw
  echo >&2
else
  IFS= read -r admin_pw || true
fi
[ -n "$admin_pw" ] || fail "no password given for $admin"

# isql-fb on DATABASE as LOGIN (password PASSWORD, role ROLE), the statements
# on standard input; its output, with any password taken out, on failure.
run_isql() {
  local database="$1" user="$2" password="$3" role="$4" out status=0
  out="$(ISC_USER="$user" ISC_PASSWORD="$password" isql-fb -q -b -role "$role" "$database" 2>&1)" || status=$?
  out="${out//"$password"/<password>}"
  [ -n "${clerk_pw:-}" ] && out="${out//"$clerk_pw"/<password>}"
  printf '%s' "$out"
  return "$status"
}

# The administrator reaches both databases with the role RDB$ADMIN (given to
# the databases' owner by the grant scripts), may make logins, and the
# module's role is there.
databases=("$accounting")
[ "$reference" != "$accounting" ] && databases+=("$reference")
for database in "${databases[@]}"; do
  state="$(run_isql "$database" "$admin" "$admin_pw" 'RDB$ADMIN' <<'SQL'
set heading off;
select 'state:' || trim(current_role) || ':'
       || (select count(*) from rdb$roles where rdb$role_name = 'ROLENAME') || ':'
       || coalesce((select iif(sec$admin, 1, 0) from sec$users where sec$user_name = current_user), 0)
  from rdb$database;
SQL
)" || fail "$admin could not reach $database:
$state"
  state="$(grep -o 'state:.*' <<<"$state" | tr -d ' ' || true)"
  case "$state" in
    state:RDB\$ADMIN:1:1) ;;
    state:RDB\$ADMIN:0:*) fail "$database has no role RoleName: run the grant scripts on it first (README, \"Server mode\" step 4)" ;;
    state:RDB\$ADMIN:*:0) fail "$admin may not make logins: make it with \"grant admin role\" (README, \"Server mode\" step 2)" ;;
    *) fail "$admin holds no role RDB\$ADMIN in $database: run the grant scripts on it as its owner (README, \"Server mode\" step 4)" ;;
  esac
done

# --- Changes. ---

if [ "$action" = remove ]; then
  for database in "${databases[@]}"; do
    out="$(run_isql "$database" "$admin" "$admin_pw" 'RDB$ADMIN' <<SQL
set term ^;
execute block as
begin
  if (exists(select 1 from rdb\$user_privileges where rdb\$user = '$login' and rdb\$relation_name = 'ROLENAME'
             and rdb\$privilege = 'M')) then
    execute statement 'revoke RoleName from user "$login"';
end^
set term ;^
commit;
SQL
)" || fail "the role could not be taken back from $login in $database:
$out"
  done
  out="$(run_isql "$accounting" "$admin" "$admin_pw" 'RDB$ADMIN' <<SQL
set term ^;
execute block as
begin
  if (exists(select 1 from sec\$users where sec\$user_name = '$login')) then
    execute statement 'drop user "$login"';
end^
set term ;^
commit;
SQL
)" || fail "the login $login could not be dropped:
$out"
  where="no user $clerk on this machine"
  if [ -n "$home" ]; then
    runuser -u "$clerk" -- rm -f -- "$file"
    where="$file"
  fi
  echo "No login $login on the server, no role for it in ${databases[*]}, no password file ($where)."
  exit 0
fi

# A new password: 24 letters and digits, never typed by anyone.
clerk_pw="$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true)"
[ "${#clerk_pw}" = 24 ] || fail "no password could be made"

# Written first, whole, beside the final file by the clerk's own user (so
# that no link or other trick in the clerk's folder makes root write
# elsewhere), renamed into place once the server holds the password.
tmp="$(printf '%s\n' "$clerk_pw" | runuser -u "$clerk" -- sh -c \
  'umask 077 && t="$(mktemp "$1/.tcera-password.XXXXXX")" && cat >"$t" && sync "$t" && printf %s "$t"' sh "$home")" ||
  fail "the password file could not be written into $home as $clerk"
drop_tmp() { runuser -u "$clerk" -- rm -f -- "$tmp"; }

for database in "${databases[@]}"; do
  out="$(run_isql "$database" "$admin" "$admin_pw" 'RDB$ADMIN' <<<"grant RoleName to user \"$login\"; commit;")" || {
    drop_tmp
    fail "the role could not be granted to $login in $database:
$out"
  }
done
out="$(printf "create or alter user \"%s\" password '%s'; commit;\n" "$login" "$clerk_pw" |
  run_isql "$accounting" "$admin" "$admin_pw" 'RDB$ADMIN')" || {
  drop_tmp
  fail "the login $login could not be made:
$out"
}
runuser -u "$clerk" -- mv -f -T -- "$tmp" "$file" ||
  fail "the password file could not be put in place: run the command again"

# The check: the clerk's login, with the role the module asks for, reads the
# accounting database.
out="$(run_isql "$accounting" "$clerk" "$clerk_pw" RoleName <<'SQL'
set heading off;
select 'check:' || trim(current_user) || ':' || trim(current_role) || ':' || (select count(*) from CADCLI)
  from rdb$database;
SQL
)" || fail "$login cannot read $accounting with the role RoleName:
$out"
read -r seen_user seen_role <<<"$(grep -o 'check:.*' <<<"$out" | tr -d ' ' | awk -F: '{ print $2, $3 }' || true)"
[ "$seen_user" = "$login" ] && [ "$seen_role" = ROLENAME ] ||
  fail "$login reads $accounting as '$seen_user' with the role '$seen_role', not as $login with ROLENAME"
echo "Login $login, with the role ROLENAME in ${databases[*]}; its password in $file."
