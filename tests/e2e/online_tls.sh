#!/usr/bin/env bash
# HTTPS through the online sources' request routine: a certificate for
# localhost made here, served by openssl's own test server (TLS 1.2), and the
# sources program's TLS tests, which trust it for the current user, ask, and
# remove it again.
#   online_tls.sh SOURCES_TESTS_EXE
set -u
exe=$1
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

# A free port: the system picks one, the server takes it straight after.
started=0
for attempt in 1 2 3 4 5; do
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  openssl s_server -tls1_2 -www -accept "127.0.0.1:$port" \
    -cert "$dir/cert.pem" -key "$dir/key.pem" </dev/null >"$dir/server.log" 2>&1 &
  server=$!
  # Up to 10 s for it to listen.
  for _ in $(seq 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then started=1; break; fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  [ "$started" = 1 ] && break
  kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; server=
done
[ "$started" = 1 ] || { echo "openssl s_server did not start"; cat "$dir/server.log"; exit 1; }

# One process per test: the system reads the trusted roots once per process.
export QV_TLS_PORT=$port
QV_TLS_CERT=$(winepath -w "$dir/cert.der" 2>/dev/null)
export QV_TLS_CERT
code=0
for test in OnlineTls.UntrustedCertificateGivesStatusZero OnlineTls.TrustedCertificateGivesTheAnswer; do
  wine "$exe" --gtest_color=no --gtest_filter="$test" </dev/null || code=1
done
[ "$code" -eq 0 ] || { echo "TLS tests failed; server log:"; cat "$dir/server.log"; }
exit "$code"
