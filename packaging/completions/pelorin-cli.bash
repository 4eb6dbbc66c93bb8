# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for pelorin-cli: its options, and the values of those that
# take one; the formats are asked of the program itself (--list-formats), so
# that the list is always the one it accepts.

_pelorin_cli_formats() {
  # ID<TAB>Key<TAB>list text<TAB>extension<TAB>encoder; the keys, in lower
  # case, name every format and are accepted in any case.
  "$1" --list-formats 2>/dev/null | while IFS=$'\t' read -r _ key _; do
    printf '%s\n' "${key,,}"
  done
}

# The words of $1 that begin with the word being completed.
_pelorin_cli_reply() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_pelorin_cli() {
  # shellcheck disable=SC2034 # words and cword are set for _filedir
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -f | --format)
      _pelorin_cli_reply "$(_pelorin_cli_formats "$1")"
      return
      ;;
    -q | --quality)
      _pelorin_cli_reply '9 8 7 6 5 4 3 2 1 100 320k 256k 192k 128k 96k 64k 12.2k'
      return
      ;;
    -r | --rate)
      _pelorin_cli_reply 'same 8000 11025 16000 22050 32000 44100 48000'
      return
      ;;
    -c | --channels)
      _pelorin_cli_reply 'same 1 2 6'
      return
      ;;
    -b | --bits)
      _pelorin_cli_reply 'same 8 16 24 32 108 116 124 132 1032 1064'
      return
      ;;
    -v | --volume)
      _pelorin_cli_reply '10 20 30 40 50 60 70 80 90 100 110 120 130 140 150 160 170 180 190 200'
      return
      ;;
    -j | --jobs)
      _pelorin_cli_reply "0 1 2 3 4 $(nproc 2>/dev/null)"
      return
      ;;
    -o | --output-dir)
      _filedir -d
      return
      ;;
    --files-from)
      _filedir
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    _pelorin_cli_reply '-f --format -q --quality -r --rate -c --channels -b --bits
      -v --volume -j --jobs -R --recursive -o --output-dir -u --update --no-tags
      --files-from -0 --null -n --dry-run --probe --json --list-formats --settings
      -Q --quiet -V --verbose -h --help --version'
    return
  fi
  _filedir
}
complete -F _pelorin_cli pelorin-cli
