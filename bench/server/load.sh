#!/usr/bin/env bash
# Load comparison of the built-in server with nginx on loopback, side by side in one run, one request
# per connection for both: this server with "Connection: keep-alive" (it closes after the reply),
# nginx with "Connection: close". A page of exactly 4096 bytes and a 200 KiB picture at 1, 40, 200 and
# 1000 concurrent connections; nginx has 2 workers, and both servers run on the same 2 processors
# (this server then starts 2 event loops), the load generators on others.
#
# usage: bench/server/load.sh [BUILD_DIR]
#   env: RUN_SECONDS=5 LOAD_THREADS=8 SERVER_CPUS=0,1 CLIENT_CPUS=2-9 CONNECTIONS="1 40 200 1000" REPEATS=1
#        (LOAD_THREADS=4 CLIENT_CPUS=2-5 on a machine of fewer than 10 processors)
#        FILES="page4k.htm pic200k.jpg"
# On a shared machine REPEATS=3 measures each cell three times, the two servers taking turns, and keeps
# each server's fastest run (with its CPU and latency), so that a neighbour's burst counts against neither.
# Needs wrk and nginx-light (scripts/install-deps.sh installs them). Not run by CI.
#
# Each cell is measured twice, with http_load.cpp beside this script and with wrk. Columns:
#   req/s and its ratio to nginx; CPU µs per request (user + system of the whole server process, all
#   threads; for nginx the master and its workers) and its ratio to nginx; context switches per
#   request (all threads); p99 latency; failed requests over all runs (http_load: a reply short, wrong or missing;
#   wrk: its "Non-2xx", connect, write and timeout errors; wrk's read errors are not counted for this
#   server, whose close after each reply names no "Connection: close" and which wrk takes for one).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${RUN_SECONDS:-5}
# The load generators get four times the servers' processors where the machine has them: a client
# that runs out of processor first measures itself, and both servers come out alike.
if [ "$(nproc)" -ge 10 ]; then default_threads=8 default_cpus=2-9; else default_threads=4 default_cpus=2-5; fi
threads=${LOAD_THREADS:-$default_threads}
server_cpus=${SERVER_CPUS:-0,1}
client_cpus=${CLIENT_CPUS:-$default_cpus}
connections=${CONNECTIONS:-1 40 200 1000}
repeats=${REPEATS:-1}

command -v nginx >/dev/null || { echo "nginx is missing (apt-get install nginx-light)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
if [ ! -x "$build/kvizor-cli" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j4 --target kvizor-cli
fi

work=$(mktemp -d)
ours_pid=""
nginx_pid=""
cleanup() {
  [ -n "$ours_pid" ] && kill -INT "$ours_pid" 2>/dev/null && wait "$ours_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The same folder for both servers. nginx's workers may run as nobody: everything readable.
chmod 755 "$work"
mkdir -p "$work/site" "$work/nginx/logs"
{
  printf '<html>\r\n<head>\r\n<title>load</title>\r\n</head>\r\n<body>\r\n'
  head -c 3100 /dev/urandom | base64 -w 76 | sed 's/$/\r/'
} | head -c 4085 > "$work/site/page4k.htm"
printf '\r\n</body>\r\n' >> "$work/site/page4k.htm"
[ "$(stat -c %s "$work/site/page4k.htm")" = 4096 ] || { echo "the page is not 4096 bytes" >&2; exit 1; }
head -c 204800 /dev/urandom > "$work/site/pic200k.jpg"
chmod -R a+rX "$work/site"

c++ -O2 -std=c++20 -pthread "$root/bench/server/http_load.cpp" -o "$work/http_load"

# Ports the system hands out, free at the moment they are taken.
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
nginx_port=$(free_port)

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
daemon off;
worker_rlimit_nofile 20000;
events { worker_connections 8192; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$nginx_port backlog=4096;
    root $work/site;
  }
}
CONF

taskset -c "$server_cpus" "$build/kvizor-cli" serve "$work/site" --port "$(free_port)" --host 127.0.0.1 --no-layer >"$work/ours.log" 2>&1 &
ours_pid=$!
taskset -c "$server_cpus" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do
  grep -q "^http://" "$work/ours.log" 2>/dev/null && break
  sleep 0.1
done
ours_port=$(sed -n 's|^http://[^:]*:\([0-9]*\)/$|\1|p' "$work/ours.log" | head -1)
[ -n "$ours_port" ] || { echo "kvizor-cli serve did not start:" >&2; cat "$work/ours.log" >&2; exit 1; }
sleep 0.5

# CPU ticks (user + system) and context switches of a process and its children, all threads.
usage_of() {
  local pids="$1 $(pgrep -P "$1" | tr '\n' ' ')" ticks=0 switches=0 p
  for p in $pids; do
    [ -r "/proc/$p/stat" ] || continue
    ticks=$((ticks + $(awk '{ print $14 + $15 }' "/proc/$p/stat")))
    switches=$((switches + $(cat /proc/"$p"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }')))
  done
  echo "$ticks $switches"
}
hz=$(getconf CLK_TCK)

field() { sed -n "s/.* $1 \([^ ]*\).*/\1/p"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# One measured run: prints "rps p99_ms failed cpu_us_per_request switches_per_request".
measure() {
  local tool=$1 pid=$2 port=$3 file=$4 conns=$5 header=$6 reads=$7 t before after out rps p99 failed requests
  t=$(( conns < threads ? conns : threads ))
  before=$(usage_of "$pid")
  if [ "$tool" = http_load ]; then
    out=$(taskset -c "$client_cpus" "$work/http_load" 127.0.0.1 "$port" "/$file" "$conns" "$seconds" "$header" "$t")
    requests=$(echo "$out" | awk '{ print $2 }')
    rps=$(echo "$out" | sed -n 's/.* rps \([^ ]*\).*/\1/p')
    p99=$(echo "$out" | field p99_ms)
    failed=$(echo "$out" | field errors)
  else
    out=$(taskset -c "$client_cpus" wrk -t"$t" -c"$conns" -d"${seconds}s" --latency -H "$header" "http://127.0.0.1:$port/$file")
    requests=$(echo "$out" | sed -n 's/^ *\([0-9]*\) requests in.*/\1/p')
    rps=$(echo "$out" | sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p')
    rps=${rps%.*}
    p99=$(echo "$out" | sed -n 's/^ *99% *\([0-9.a-z]*\).*/\1/p')
    failed=$(echo "$out" | awk -v reads="$reads" '/Non-2xx/ { n += $NF } /Socket errors/ { gsub(",", ""); n += $4 + $8 + $10 + (reads ? $6 : 0) } END { print n + 0 }')
  fi
  after=$(usage_of "$pid")
  awk -v b="$before" -v a="$after" -v n="${requests:-0}" -v hz="$hz" -v rps="$rps" -v p99="$p99" -v failed="$failed" 'BEGIN {
    split(b, x, " "); split(a, y, " ");
    if (n > 0) printf "%s %s %s %.0f %.2f\n", rps, p99, failed, (y[1] - x[1]) * 1e6 / hz / n, (y[2] - x[2]) / n;
    else printf "%s %s %s - -\n", rps, p99, failed }'
  sleep 1
}

printf '| file | conns | tool | kvizor req/s | nginx req/s | rate ratio | kvizor CPU µs/req | nginx CPU µs/req | CPU ratio | kvizor ctx/req | nginx ctx/req | kvizor p99 | nginx p99 | failed kvizor / nginx |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for file in ${FILES:-page4k.htm pic200k.jpg}; do
  for conns in $connections; do
    for tool in http_load wrk; do
      o_best="0 - 0 - -"
      n_best="0 - 0 - -"
      o_failed_all=0
      n_failed_all=0
      for _ in $(seq "$repeats"); do
        o=$(measure "$tool" "$ours_pid" "$ours_port" "$file" "$conns" "Connection: keep-alive" 0)
        n=$(measure "$tool" "$nginx_pid" "$nginx_port" "$file" "$conns" "Connection: close" 1)
        o_failed_all=$((o_failed_all + $(echo "$o" | awk '{ print $3 }')))
        n_failed_all=$((n_failed_all + $(echo "$n" | awk '{ print $3 }')))
        [ "$(echo "$o" | awk '{ print $1 }')" -gt "$(echo "$o_best" | awk '{ print $1 }')" ] && o_best=$o
        [ "$(echo "$n" | awk '{ print $1 }')" -gt "$(echo "$n_best" | awk '{ print $1 }')" ] && n_best=$n
      done
      read -r o_rps o_p99 o_failed o_cpu o_ctx <<<"$o_best"
      read -r n_rps n_p99 n_failed n_cpu n_ctx <<<"$n_best"
      o_failed=$o_failed_all
      n_failed=$n_failed_all
      printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s / %s |\n' "$file" "$conns" "$tool" \
        "$o_rps" "$n_rps" "$(ratio "$o_rps" "$n_rps")" "$o_cpu" "$n_cpu" "$(ratio "$o_cpu" "$n_cpu")" "$o_ctx" "$n_ctx" \
        "$o_p99" "$n_p99" "$o_failed" "$n_failed"
    done
  done
done
