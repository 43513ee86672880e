#!/usr/bin/env bash
# HTTPS against a server of our own: a certificate for localhost made here,
# served by tls_server.py (TLS 1.2, routes for redirects, missing pages and
# lying lengths, plus a plain http listener that only records), and the named
# suites of a test program, each test in a process of its own; the tests
# trust the certificate for the current user, ask, and remove it again.
#   online_tls.sh TESTS_EXE SUITE...
# The tests find the server through QV_TLS_PORT (https), QV_TLS_HTTP_PORT,
# QV_TLS_CERT (the certificate as DER), QV_TLS_DIR (files served under
# /files/) and QV_TLS_LOG (one line per request), paths in Windows form.
set -u
exe=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
  rm -rf "$dir"
}
trap cleanup EXIT

openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 2 -subj /CN=localhost \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
  -addext "basicConstraints=critical,CA:TRUE" \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1 \
  || { echo "openssl could not make the certificate"; exit 1; }
openssl x509 -in "$dir/cert.pem" -outform der -out "$dir/cert.der" \
  || { echo "openssl could not write the certificate as DER"; exit 1; }

mkdir -p "$dir/files"
: >"$dir/requests.log"
python3 "$here/tls_server.py" "$dir/cert.pem" "$dir/key.pem" "$dir/files" "$dir/ports" "$dir/requests.log" \
  </dev/null >"$dir/server.log" 2>&1 &
server=$!
# Up to 10 s for it to write its ports (it does once both listen).
for _ in $(seq 100); do
  [ -s "$dir/ports" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
[ -s "$dir/ports" ] || { echo "the TLS server did not start"; cat "$dir/server.log"; exit 1; }
read -r port http_port <"$dir/ports"

export QV_TLS_PORT=$port QV_TLS_HTTP_PORT=$http_port
QV_TLS_CERT=$(winepath -w "$dir/cert.der" 2>/dev/null)
QV_TLS_DIR=$(winepath -w "$dir/files" 2>/dev/null)
QV_TLS_LOG=$(winepath -w "$dir/requests.log" 2>/dev/null)
export QV_TLS_CERT QV_TLS_DIR QV_TLS_LOG

# One process per test: the system reads the trusted roots once per process.
tests=()
for suite in "$@"; do
  while IFS= read -r name; do tests+=("$suite.$name"); done < <(
    wine "$exe" --gtest_list_tests --gtest_filter="$suite.*" </dev/null 2>/dev/null | tr -d '\r' |
      sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p')
done
[ "${#tests[@]}" -gt 0 ] || { echo "no tests found in $*"; exit 1; }
code=0
for test in "${tests[@]}"; do
  wine "$exe" --gtest_color=no --gtest_filter="$test" </dev/null || code=1
done
[ "$code" -eq 0 ] || { echo "TLS tests failed; server log:"; cat "$dir/server.log"; cat "$dir/requests.log"; }
exit "$code"
