"""Prints what the tests check of a captured mail message, one fact a line:
  header <Name>: <value>      for From, To, Cc, Bcc, Subject, Content-Type (decoded)
  body <text>                 the text/plain part
  attachment <name> <size> <sha256>
  member <attachment> <name> <size> <deflated 0/1>   for each member of a zip attachment
"""
import email
import email.header
import email.policy
import hashlib
import io
import sys
import zipfile

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for name in ("From", "To", "Cc", "Bcc", "Subject"):
    for value in msg.get_all(name, []):
        print("header %s: %s" % (name, value))
for part in msg.walk():
    if part.is_multipart():
        continue
    filename = part.get_filename()
    data = part.get_payload(decode=True)
    if filename is None:
        print("body " + data.decode("utf-8"))
        continue
    if part.get("Content-Transfer-Encoding", "").lower() != "base64":
        print("not-base64 " + filename)
    print("attachment %s %d %s" % (filename, len(data), hashlib.sha256(data).hexdigest()))
    if filename.lower().endswith(".zip"):
        with zipfile.ZipFile(io.BytesIO(data)) as z:
            for info in z.infolist():
                deflated = 1 if info.compress_type == zipfile.ZIP_DEFLATED else 0
                print("member %s %s %d %d" % (filename, info.filename, info.file_size, deflated))
