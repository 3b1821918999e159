#!/usr/bin/env bash
# Starts ("start DIR") or stops ("stop DIR"; "halt DIR" and "resume DIR" keep the data) the PostgreSQL server the server tests use:
# a fresh cluster in a temporary folder, owned by an unprivileged user (the server refuses
# to run as root), listening on a free port of 127.0.0.1 only, with password login.
# DIR receives "port", "user", "password" and a libpq password file "pgpass".
set -euo pipefail
mode=$1
dir=$2

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do bindir=$d; done
if [ -z "$bindir" ] && command -v pg_config >/dev/null; then bindir=$(pg_config --bindir); fi
[ -x "$bindir/initdb" ] || { echo "pgserver: PostgreSQL's initdb was not found (install postgresql)" >&2; exit 1; }

as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

case "$mode" in
start)
    if [ -f "$dir/cluster" ]; then "$0" stop "$dir" || true; fi
    rm -rf "$dir"
    mkdir -p "$dir"
    cluster=$(mktemp -d /tmp/darvel-pg.XXXXXX)
    chmod 755 "$cluster"
    echo "$cluster" >"$dir/cluster"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$cluster"
    password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    printf '%s\n' "$password" >"$cluster/pw"
    [ "$(id -u)" -eq 0 ] && chown nobody:nogroup "$cluster/pw"
    as_owner "$bindir/initdb" -D "$cluster/data" -U darvel_admin --pwfile="$cluster/pw" --auth=scram-sha-256 \
        -E UTF8 --no-locale >"$cluster/initdb.log" 2>&1 || { cat "$cluster/initdb.log" >&2; exit 1; }
    rm -f "$cluster/pw"
    started=""
    for attempt in 1 2 3 4 5 6 7 8; do
        port=$(( (RANDOM * 32768 + RANDOM) % 30000 + 20000 ))
        if (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; then continue; fi
        if as_owner "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
            -o "-p $port -c listen_addresses=127.0.0.1 -k $cluster -c fsync=off -c max_connections=200" \
            start >/dev/null; then
            started=$port
            break
        fi
    done
    [ -n "$started" ] || { cat "$cluster/server.log" >&2; exit 1; }
    echo "$started" >"$dir/port"
    echo darvel_admin >"$dir/user"
    echo "$password" >"$dir/password"
    echo "127.0.0.1:$started:*:darvel_admin:$password" >"$dir/pgpass"
    chmod 600 "$dir/pgpass" "$dir/password"
    echo "$bindir" >"$dir/bindir"
    echo "pgserver: PostgreSQL is listening on 127.0.0.1:$started"
    ;;
halt)
    # Stops the server but keeps its data, to be resumed on the same port.
    cluster=$(cat "$dir/cluster")
    as_owner "$bindir/pg_ctl" -D "$cluster/data" -m fast -w stop >/dev/null
    ;;
resume)
    cluster=$(cat "$dir/cluster")
    port=$(cat "$dir/port")
    as_owner "$bindir/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
        -o "-p $port -c listen_addresses=127.0.0.1 -k $cluster -c fsync=off -c max_connections=200" start >/dev/null
    ;;
stop)
    [ -f "$dir/cluster" ] || exit 0
    cluster=$(cat "$dir/cluster")
    if [ -d "$cluster/data" ]; then
        as_owner "$bindir/pg_ctl" -D "$cluster/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$cluster" "$dir/cluster"
    echo "pgserver: stopped"
    ;;
*)
    echo "usage: pgserver.sh start|halt|resume|stop DIR" >&2
    exit 2
    ;;
esac
