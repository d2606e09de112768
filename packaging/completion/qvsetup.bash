# bash completion for qvsetup. Key names, function keywords and toggle places come from the
# program's own listings (/Keys and /Words), so they are always the ones it accepts. They
# are matched in any case and offered as the program spells them; options in the spelling
# begun (/Exact after /e, -Exact after -e).

_qvsetup_listing() {
  # The listed names are the lines indented by two blanks; a keyword line goes on with its
  # description after the name.
  "${1}" "${2}" 2>/dev/null | sed -n 's/^  \([^ ]\{1,\}\).*/\1/p'
}

# The words after the first argument that begin with it, in any case.
_qvsetup_matching() {
  local begun=${1,,} word
  shift
  for word; do
    [[ ${word,,} == "$begun"* ]] && printf '%s\n' "$word"
  done
}

_qvsetup() {
  local cur=${COMP_WORDS[COMP_CWORD]} program=${COMP_WORDS[0]} words_before=0 word i
  local options=(F Exact Partial Max Nomax Skip All Loop One Hidden Jump Display Words Keys Quiet)
  COMPREPLY=()

  case $cur in
    [/-][Ff]*)
      # /F<inifile>: the file name follows the letter without a blank.
      COMPREPLY=($(compgen -f -P "${cur:0:2}" -- "${cur:2}"))
      return
      ;;
    [/-]*)
      COMPREPLY=($(_qvsetup_matching "$cur" "${options[@]/#/${cur:0:1}}"))
      return
      ;;
    @*)
      COMPREPLY=($(compgen -f -P @ -- "${cur:1}"))
      return
      ;;
  esac

  # Which word this is, not counting options.
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $word == [/-]* ]] || ((words_before++))
  done

  case $words_before in
    0)
      COMPREPLY=($(_qvsetup_matching "$cur" $(_qvsetup_listing "$program" /Keys) \
                   $(_qvsetup_listing "$program" /Words | grep '^toggle')))
      ;;
    1)
      # A function keyword, or any session name.
      COMPREPLY=($(_qvsetup_matching "$cur" \
                   $(_qvsetup_listing "$program" /Words | grep -v '^toggle')))
      ;;
  esac
}

complete -F _qvsetup qvsetup
