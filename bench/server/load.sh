#!/usr/bin/env bash
# Load comparison of the built-in server with nginx on loopback, one request per connection for both:
# this server with "Connection: keep-alive" (it closes after the reply), nginx with "Connection: close".
# A 4 KiB page and a 200 KiB picture at 1, 40 and 200 concurrent connections.
#
# usage: bench/server/load.sh [BUILD_DIR]     (env: RUN_SECONDS=10, LOAD_THREADS=4)
# Needs wrk and nginx-light (scripts/install-deps.sh installs them). Not run by CI.
#
# The requests/s and latencies come from http_load.cpp beside this script, for both servers alike:
# wrk cannot measure this server, whose status line is lower case ("http/1.1 200 Reply from server")
# by design, which wrk's parser refuses. wrk still measures nginx in the last column, as a check that
# the two tools agree.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${RUN_SECONDS:-10}
threads=${LOAD_THREADS:-4}
ours_port=${OURS_PORT:-18180}
nginx_port=${NGINX_PORT:-18181}

command -v nginx >/dev/null || { echo "nginx is missing (apt-get install nginx-light)" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk is missing (apt-get install wrk)" >&2; exit 1; }
if [ ! -x "$build/kvizor-cli" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kvizor-cli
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
  head -c 3000 /dev/urandom | base64 -w 76 | sed 's/$/\r/'
} | head -c 4082 > "$work/site/page4k.htm"
printf '\r\n</body>\r\n' >> "$work/site/page4k.htm"   # 4096 bytes in all
head -c 204800 /dev/urandom > "$work/site/pic200k.jpg"
chmod -R a+rX "$work/site"

c++ -O2 -std=c++20 -pthread "$root/bench/server/http_load.cpp" -o "$work/http_load"

cat > "$work/nginx/nginx.conf" <<CONF
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
daemon off;
events { worker_connections 4096; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$nginx_port reuseport backlog=1024;
    root $work/site;
  }
}
CONF

"$build/kvizor-cli" serve "$work/site" --port "$ours_port" --host 127.0.0.1 --no-layer >"$work/ours.log" 2>&1 &
ours_pid=$!
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do
  grep -q "^http://" "$work/ours.log" 2>/dev/null && break
  sleep 0.1
done
ours_url_port=$(sed -n 's|^http://[^:]*:\([0-9]*\)/$|\1|p' "$work/ours.log" | head -1)
[ -n "$ours_url_port" ] || { echo "kvizor-cli serve did not start:" >&2; cat "$work/ours.log" >&2; exit 1; }
sleep 0.5

field() { sed -n "s/.* $1 \([^ ]*\).*/\1/p"; }

printf '| file | conns | kvizor req/s | nginx req/s | ratio | kvizor p99 ms | nginx p99 ms | kvizor failed | nginx failed | wrk: nginx req/s, p99 |\n'
printf '|---|---|---|---|---|---|---|---|---|---|\n'
for file in page4k.htm pic200k.jpg; do
  for conns in 1 40 200; do
    t=$(( conns < threads ? conns : threads ))
    ours=$("$work/http_load" 127.0.0.1 "$ours_url_port" "/$file" "$conns" "$seconds" "Connection: keep-alive" "$t")
    sleep 1
    theirs=$("$work/http_load" 127.0.0.1 "$nginx_port" "/$file" "$conns" "$seconds" "Connection: close" "$t")
    sleep 1
    wrk_out=$(wrk -t"$t" -c"$conns" -d"${seconds}s" --latency -H "Connection: close" "http://127.0.0.1:$nginx_port/$file")
    wrk_rps=$(echo "$wrk_out" | sed -n 's/^Requests\/sec: *\([0-9.]*\).*/\1/p')
    wrk_p99=$(echo "$wrk_out" | sed -n 's/^ *99% *\([0-9.a-z]*\).*/\1/p')
    sleep 1
    o_rps=$(echo "$ours" | field rps); n_rps=$(echo "$theirs" | field rps)
    ratio=$(awk -v a="$o_rps" -v b="$n_rps" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s, %s |\n' "$file" "$conns" "$o_rps" "$n_rps" "$ratio" \
      "$(echo "$ours" | field p99_ms)" "$(echo "$theirs" | field p99_ms)" \
      "$(echo "$ours" | field errors)" "$(echo "$theirs" | field errors)" "$wrk_rps" "$wrk_p99"
  done
done
