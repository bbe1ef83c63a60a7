set -o pipefail
# A CA of the test's own and a certificate for the address 127.0.0.1.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Test CA" \
  -keyout ca.key -out ca.pem 2>/dev/null || exit 1
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null || exit 1
printf 'subjectAltName=IP:127.0.0.1\n' >san.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
  -extfile san.ext -out server.pem 2>/dev/null || exit 1
timeout 60 python3 tlspeer.py port.tls &
peer=$!
trap 'kill $peer 2>/dev/null; wait 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s port.tls ] && break; sleep 0.05; done
PORT=$(cat port.tls)
"$QENTT" -s "$SRC" || exit 1
echo "-- the test's CA trusted"
SSL_CERT_FILE=$PWD/ca.pem "./$NAME" "https://127.0.0.1:$PORT/" 2>&1
echo "-- the system's store only"
SSL_CERT_FILE=/nonexistent "./$NAME" "https://127.0.0.1:$PORT/" 2>&1
echo "-- a name the certificate does not hold"
SSL_CERT_FILE=$PWD/ca.pem "./$NAME" "https://localhost:$PORT/" 2>&1
