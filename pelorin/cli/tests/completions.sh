#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The shell completions of pelorin-cli, run by the real shells: bash through
# bash-completion, fish through its own "complete -C", zsh typed into a tmux
# pane (on a server of its own) with Tab. Each completes options and the
# formats, which it asks of the program built here.
# Usage: completions.sh PELORIN-CLI COMPLETIONS-FOLDER
set -euo pipefail

cli=$1
completions=$2
bin=$(mktemp -d)
socket=pelorin-cli-completions-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$bin"
}
trap cleanup EXIT
# The completions call the program by the name typed.
ln -s "$cli" "$bin/pelorin-cli"
export PATH="$bin:$PATH"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# expect SHELL LINE WANTED GOT: every word of WANTED is among GOT's lines.
expect() {
  local word
  for word in $3; do
    grep -qxF -- "$word" <<<"$4" || fail "$1: '$2' does not offer '$word'; it offers: $(tr '\n' ' ' <<<"$4")"
  done
}

# bash: COMP_WORDS as readline splits the line (COMP_WORDBREAKS makes "=" a
# word of its own).
bash_complete() {
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    line=${COMP_LINE//=/ = }
    read -ra COMP_WORDS <<<"$line"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _pelorin_cli pelorin-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"
  ' _ "$completions/pelorin-cli.bash" "$1"
}
[[ -f /usr/share/bash-completion/bash_completion ]] || fail "bash-completion is not installed"
expect bash "pelorin-cli -f fl" "flac" "$(bash_complete "pelorin-cli -f fl")"
expect bash "pelorin-cli --format=ogg_" "ogg_vorbis ogg_flac" "$(bash_complete "pelorin-cli --format=ogg_")"
expect bash "pelorin-cli -n --ver" "--verbose --version" "$(bash_complete "pelorin-cli -n --ver")"
expect bash "pelorin-cli -c " "same 1 2 6" "$(bash_complete "pelorin-cli -c ")"
[[ $(bash_complete "pelorin-cli -f m") != *flac* ]] || fail "bash: '-f m' offers formats that do not begin with m"

# fish: "value<TAB>description" lines.
fish_complete() {
  fish --no-config -c "source '$completions/pelorin-cli.fish'; complete -C '$1'" | cut -f1
}
expect fish "pelorin-cli --li" "--list-formats" "$(fish_complete "pelorin-cli --li")"
expect fish "pelorin-cli -f fl" "flac" "$(fish_complete "pelorin-cli -f fl")"
expect fish "pelorin-cli --format=ogg_" "--format=ogg_vorbis --format=ogg_flac" \
  "$(fish_complete "pelorin-cli --format=ogg_")"
expect fish "pelorin-cli -n --verb" "--verbose" "$(fish_complete "pelorin-cli -n --verb")"

# zsh: the line as the pane shows it after Tab.
zsh -n "$completions/_pelorin-cli" || fail "zsh: _pelorin-cli does not parse"
tmux -L "$socket" -f /dev/null new-session -d -x 120 -y 20 \
  "env -i HOME='$bin' TERM=screen PATH='$PATH' zsh -f"
tmux -L "$socket" send-keys "fpath=('$completions' \$fpath); autoload -Uz compinit; compinit -u -D; PS1='> '; clear" Enter
zsh_complete() {
  tmux -L "$socket" send-keys C-u "$1" Tab
  local screen=""
  # Bounded by a count: each look costs a capture.
  for _ in $(seq 1 200); do
    screen=$(tmux -L "$socket" capture-pane -p)
    if grep -qF -- "$2" <<<"$screen"; then
      echo "$screen"
      return
    fi
    sleep 0.05
  done
  echo "$screen"
}
screen=$(zsh_complete "pelorin-cli -f fl" "> pelorin-cli -f flac")
grep -qF "> pelorin-cli -f flac" <<<"$screen" || fail "zsh: '-f fl' did not become '-f flac': $screen"
screen=$(zsh_complete "pelorin-cli --format=ogg_" "ogg_vorbis")
grep -q "^ogg_vorbis .*-- .OGG (id 21)" <<<"$screen" || fail "zsh: '--format=ogg_' does not list ogg_vorbis: $screen"
grep -q "^ogg_flac " <<<"$screen" || fail "zsh: '--format=ogg_' does not list ogg_flac: $screen"
tmux -L "$socket" send-keys C-c
screen=$(zsh_complete "pelorin-cli --verb" "> pelorin-cli --verbose")
grep -qF "> pelorin-cli --verbose" <<<"$screen" || fail "zsh: '--verb' did not become '--verbose': $screen"

if ((failures)); then
  exit 1
fi
echo "completions of bash, fish and zsh: passed"
