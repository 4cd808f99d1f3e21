# Shared by the stub windows' password tests: the table of archives that Info-ZIP (ZipCrypto),
# 7-Zip (AES-256) and bsdtar (AES-256) encrypt here, one per password and producer. Sourced.
# make_password_archives DIR: writes DIR/plain.txt and DIR/ROW.zip, and DIR/rows.tsv with one
# line per row: ROW, password, producer; a producer that refuses a password is listed in
# DIR/skipped.txt with its reason.
make_password_archives() {
  local dir=$1 name pw producer out
  mkdir -p "$dir"
  : >"$dir/rows.tsv"
  : >"$dir/skipped.txt"
  for i in $(seq 300); do echo "line $i: the plain text of the entry"; done >"$dir/plain.txt"
  # The producers take the password as UTF-8 from the command line.
  for row in "ascii Secret-42" "latin1 pässwörd" "cyrillic пароль" "cjk 密码"; do
    name=${row%% *}
    pw=${row#* }
    for producer in infozip 7zz bsdtar; do
      out="$dir/$producer-$name.zip"
      case $producer in
        infozip) (cd "$dir" && LC_ALL=C.UTF-8 zip -q -P "$pw" "$out" plain.txt) ;;
        7zz) (cd "$dir" && LC_ALL=C.UTF-8 7zz a -tzip -mem=AES256 "-p$pw" "$out" plain.txt >/dev/null 2>&1) ;;
        bsdtar) (cd "$dir" && LC_ALL=C.UTF-8 bsdtar --format zip --options zip:encryption=aes256 \
                   --passphrase "$pw" -cf "$out" plain.txt) ;;
      esac
      if [ -s "$out" ]; then
        printf '%s\t%s\t%s\n' "$producer-$name" "$pw" "$producer" >>"$dir/rows.tsv"
      else
        # 7-Zip refuses non-ASCII passwords for ZIP archives.
        echo "$producer-$name: $producer would not encrypt with $pw" >>"$dir/skipped.txt"
        rm -f "$out"
      fi
    done
  done
}
