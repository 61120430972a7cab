#!/usr/bin/env bash
# A clerk's own login on the Firebird server, granted the role the module
# asks for (RoleName), with its name and password in a file of the clerk's
# alone that the start script reads (README, "Install it for the clerks"):
#
#   scripts/clerk-login.sh [--ini FILE] [--admin LOGIN] add CLERK
#   scripts/clerk-login.sh [--ini FILE] [--admin LOGIN] remove CLERK
#
# CLERK is the clerk's user name on this machine: a letter, then letters,
# digits, '.', '-' or '_' (joao.silva, ana-b). The server's login is made
# from it by one rule: '.' and '-' become '_', letters become upper case, and
# the first 31 characters are kept (joao.silva: JOAO_SILVA). The login is
# marked with the user name it was made for; a name whose login is another
# user's (joao-silva when joao.silva has JOAO_SILVA), the databases'
# owner's, an administrator's of the server's logins or SYSDBA is refused.
#
# "add" makes the login, or gives it a new password, made up here and shown
# to no one; grants it the role in the accounting database and in the
# reference database that VELQ.INI names (--ini, by default
# /opt/tcera/VELQ.INI); puts the password and, on the next line, the login's
# name into ~CLERK/.tcera-password (mode 600, the clerk's own, written whole
# by the clerk's own user and then renamed into place); and connects as the
# clerk to check it. "remove" takes the role back in both databases, drops
# the login and removes the file; a clerk whose home folder is gone (or open
# to others) loses his login and role all the same, and the command says
# what it could not remove. Both are safe to run again, and one run at a
# time for one login: a second run waits for the first to end.
#
# Run as root on the clerk's machine, with the server running, from any
# folder. The administrator's login (--admin, by default TCERA_ADM: the
# databases' owner, made with "grant admin role", see README "Server mode"
# step 2) is asked for its password, read as typed, blanks at its ends
# included, from the terminal without showing it (from the first line of
# standard input when that is not a terminal). No password ever goes on a
# command line: they reach isql-fb in its environment and on its standard
# input. Every check is made before anything is changed.
set -euo pipefail

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }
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

# The command works from "/", with every path it was given made absolute
# first: the clerk's own commands (runuser) may not be able to enter the
# folder it was started from (root's home, say), and some of them go back to
# it on their end.
[[ "$ini" == /* ]] || ini="$PWD/$ini"
cd /

# --- Checks: nothing is changed until all of them have passed. ---

[ "$(id -u)" = 0 ] || fail "run it as root (it writes into the clerk's home folder as the clerk)"
for tool in isql-fb runuser mktemp flock; do
  command -v "$tool" >/dev/null || fail "$tool is missing (isql-fb: Debian package firebird3.0-utils)"
done

# The login: the user name with '.' and '-' as '_', in upper case (the case
# the server keeps an unquoted name in, as it takes the name the module
# connects with), 31 characters at most.
[[ "$clerk" =~ ^[A-Za-z][A-Za-z0-9._-]*$ ]] ||
  fail "'$clerk' cannot be given a server login: a letter, then letters, digits, '.', '-' or '_'"
[[ "$admin" =~ ^[A-Za-z][A-Za-z0-9_$]{0,30}$ ]] || fail "'$admin' is not a login name"
login="${clerk//[.-]/_}"
login="${login^^}"
login="${login:0:31}"
case "$login" in
  SYSDBA|"${admin^^}") fail "$clerk's login would be $login, the server's administrator, not a clerk" ;;
esac

# The clerk's home folder, where the password file goes. For "add" it must
# be the clerk's and closed to other writers, or another user could put his
# own file in its place. "remove" only removes, as the clerk: it goes on
# without the folder and says what it could not remove.
home=""
home_problem=""
if entry="$(getent passwd "$clerk")"; then
  IFS=: read -r _ _ uid _ _ home _ <<<"$entry"
  file="$home/.tcera-password"
  if [ ! -d "$home" ]; then
    home_problem="the home folder of $clerk ($home) is not there"
  else
    read -r owner mode <<<"$(stat -L -c '%u %a' -- "$home")"
    if [ "$owner" != "$uid" ]; then
      home_problem="the home folder $home is not $clerk's own"
    elif (( (8#$mode & 8#022) != 0 )); then
      home_problem="others may write into $home (mode $mode): the password file would not be $clerk's alone"
    elif [ -e "$file" ] && [ ! -L "$file" ] && [ ! -f "$file" ]; then
      home_problem="$file is there and is not a file: remove it first"
    fi
  fi
  [ "$action" = add ] && [ -n "$home_problem" ] && fail "$home_problem"
elif [ "$action" = add ]; then
  fail "no user $clerk on this machine"
fi

# One run at a time for one login: two runs at once could give the server
# one password and leave the other in the file. The lock lies in a folder
# of root's alone; a second run waits for the first. It is taken once the
# clerk is known (a name refused leaves no lock file behind), before
# anything is read from the server.
locks=/run/tcera-clerk-login
mkdir -m 700 "$locks" 2>/dev/null || true
[ -d "$locks" ] && [ ! -L "$locks" ] && [ "$(stat -c %u "$locks")" = 0 ] ||
  fail "$locks, the folder of this command's locks, is not a folder of root's"
exec 9>"$locks/$login.lock"
if ! flock -n 9; then
  echo "clerk-login.sh: another run for the login $login is under way; waiting for it to end" >&2
  flock 9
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
ref_server="$(ini_value ServidorTABDEF)"
# A database name goes to isql-fb as an argument: one that begins with '-'
# would be taken for an option.
for key in Servidor ServidorTABDEF; do
  value="$(ini_value "$key")"
  [[ "$value" != -* ]] || fail "$key=$value in $ini begins with '-': isql-fb would take it for an option, not a server"
done
accounting="$server:${data}ARQ$year${sep}VELQ$year.FDB"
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
  IFS= read -r -s -p "Password of the login $admin: " admin_pw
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
# module's role is there. The databases' owners are no clerks.
databases=("$accounting")
[ "$reference" != "$accounting" ] && databases+=("$reference")
for database in "${databases[@]}"; do
  state="$(run_isql "$database" "$admin" "$admin_pw" 'RDB$ADMIN' <<'SQL'
set heading off;
select 'state:' || trim(current_role) || ':'
       || (select count(*) from rdb$roles where rdb$role_name = 'ROLENAME') || ':'
       || coalesce((select iif(sec$admin, 1, 0) from sec$users where sec$user_name = current_user), 0) || ':'
       || (select trim(rdb$owner_name) from rdb$relations where rdb$relation_name = 'RDB$DATABASE')
  from rdb$database;
SQL
)" || fail "$admin could not reach $database:
$state"
  state="$(grep -o 'state:.*' <<<"$state" | tr -d ' ' || true)"
  case "$state" in
    state:RDB\$ADMIN:1:1:*) ;;
    state:RDB\$ADMIN:0:*) fail "$database has no role RoleName: run the grant scripts on it first (README, \"Server mode\" step 4)" ;;
    state:RDB\$ADMIN:*:0:*) fail "$admin may not make logins: make it with \"grant admin role\" (README, \"Server mode\" step 2)" ;;
    *) fail "$admin holds no role RDB\$ADMIN in $database: run the grant scripts on it as its owner (README, \"Server mode\" step 4)" ;;
  esac
  [ "${state##*:}" != "$login" ] || fail "$clerk's login would be $login, the owner of $database, not a clerk"
done

# Whose the login is: the user name it was made for (its tag TCERA_USER).
# A login without the tag was made before logins were tagged, when the
# login was the user name itself in upper case, or by hand: it is taken as
# this clerk's only when his name gives it without any change but the case.
who="$(run_isql "$accounting" "$admin" "$admin_pw" 'RDB$ADMIN' <<SQL
set heading off;
select 'who:' || iif(u.sec\$admin, 1, 0) || ':'
       || coalesce((select a.sec\$value from sec\$user_attributes a
                     where a.sec\$user_name = u.sec\$user_name and a.sec\$key = 'TCERA_USER'), '')
  from sec\$users u where u.sec\$user_name = '$login';
SQL
)" || fail "$admin could not read the server's logins:
$who"
who="$(grep -o 'who:.*' <<<"$who" | sed 's/[[:space:]]*$//' || true)"
if [ -n "$who" ]; then
  IFS=: read -r _ is_admin tagged <<<"$who"
  [ "$is_admin" = 0 ] || fail "$clerk's login would be $login, an administrator of the server's logins, not a clerk"
  if [ -n "$tagged" ]; then
    [ "$tagged" = "$clerk" ] || fail "$clerk's login would be $login, which is the login of the user $tagged"
  elif [ "$login" != "${clerk^^}" ]; then
    fail "$clerk's login would be $login, a login made for someone else (not by this command for $clerk)"
  fi
fi

# --- Changes. ---

# Removes, as the clerk, the temporary files of this command's runs in his
# home folder that a run killed before its end left there (only one run for
# this login works at a time: none is another run's).
drop_leftovers() {
  [ -n "$home" ] && [ -d "$home" ] || return 0
  runuser -u "$clerk" -- find "$home/" -maxdepth 1 -name '.tcera-password.??????' -type f -delete 2>/dev/null
}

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
  echo "No login $login on the server, no role for it in ${databases[*]}."
  if [ -z "$home" ]; then
    echo "No user $clerk on this machine: no password file was looked for."
  elif [ ! -d "$home" ]; then
    echo "No password file: the home folder of $clerk ($home) is not there."
  else
    drop_leftovers || true
    if ! runuser -u "$clerk" -- rm -f -- "$file" 2>/dev/null || [ -e "$file" ] || [ -L "$file" ]; then
      fail "$file could not be removed${home_problem:+ ($home_problem)}: remove it by hand"
    fi
    echo "No password file ($file)."
  fi
  exit 0
fi

drop_leftovers ||
  fail "the leftovers of an earlier run (.tcera-password.XXXXXX) could not be removed from $home as $clerk"

# A new password: 24 letters and digits, never typed by anyone.
clerk_pw="$(LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c 24 || true)"
[ "${#clerk_pw}" = 24 ] || fail "no password could be made"

# On any end before the file is in place (an error, an interrupt, a kill
# that can be caught): when the server already holds the new password the
# file takes it, else the temporary goes. A stop that comes while a command
# runs is taken once that command has ended: the rename may be done already,
# or the temporary written before its name was known here.
tmp=""
writing=0
altering=0
placed=0
finish() {
  [ "$writing" = 1 ] && [ "$placed" = 0 ] || return 0
  if [ "$altering" = 1 ] && run_isql "$accounting" "$login" "$clerk_pw" NONE <<<'quit;' >/dev/null; then
    if [ -e "$tmp" ] || [ -L "$tmp" ]; then
      runuser -u "$clerk" -- mv -f -T -- "$tmp" "$file" && return 0
    elif [ "$(runuser -u "$clerk" -- head -n 1 -- "$file" 2>/dev/null)" = "$clerk_pw" ]; then
      return 0
    fi
    echo "clerk-login.sh: the server holds a new password for $login that $file does not: run the command again" >&2
    return 0
  fi
  # Only this run works for the login: every temporary there is its own or
  # a killed run's.
  drop_leftovers || echo "clerk-login.sh: the temporary password file could not be removed from $home" >&2
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Written first, whole, beside the final file by the clerk's own user (so
# that no link or other trick in the clerk's folder makes root write
# elsewhere), renamed into place once the server holds the password. The
# first line is the password, the second the login's name.
writing=1
tmp="$(printf '%s\n%s\n' "$clerk_pw" "$login" | runuser -u "$clerk" -- sh -c \
  'umask 077 && t="$(mktemp "$1/.tcera-password.XXXXXX")" && cat >"$t" && sync "$t" && printf %s "$t"' sh "$home")" ||
  fail "the password file could not be written into $home as $clerk"

for database in "${databases[@]}"; do
  out="$(run_isql "$database" "$admin" "$admin_pw" 'RDB$ADMIN' <<<"grant RoleName to user \"$login\"; commit;")" ||
    fail "the role could not be granted to $login in $database:
$out"
done
altering=1
out="$(printf "create or alter user \"%s\" password '%s' tags (TCERA_USER = '%s'); commit;\n" "$login" "$clerk_pw" "$clerk" |
  run_isql "$accounting" "$admin" "$admin_pw" 'RDB$ADMIN')" ||
  fail "the login $login could not be made:
$out"
runuser -u "$clerk" -- mv -f -T -- "$tmp" "$file" ||
  fail "the password file could not be put in place: run the command again"
placed=1

# The check: the clerk's login, with the role the module asks for, reads the
# accounting database.
out="$(run_isql "$accounting" "$login" "$clerk_pw" RoleName <<'SQL'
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
