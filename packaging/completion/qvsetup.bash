# bash completion for qvsetup. Key names, function keywords and toggle places come from the
# program's own listings (/Keys and /Words), so they are always the ones it accepts.

_qvsetup_listing() {
  # The listed names are the lines indented by two blanks; a keyword line goes on with its
  # description after the name.
  "${1}" "${2}" 2>/dev/null | sed -n 's/^  \([^ ]\{1,\}\).*/\1/p'
}

_qvsetup() {
  local cur words_before=0 word program=${COMP_WORDS[0]}
  cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()

  case $cur in
    /[Ff]*)
      # /F<inifile>: the file name follows the letter without a blank.
      local prefix=${cur:0:2}
      COMPREPLY=($(compgen -f -P "$prefix" -- "${cur:2}"))
      return
      ;;
    [/-]*)
      COMPREPLY=($(compgen -W "/F /Exact /Partial /Max /Nomax /Skip /All /Loop /One
                               /Hidden /Jump /Display /Words /Keys /Quiet" -- "$cur"))
      return
      ;;
    @*)
      COMPREPLY=($(compgen -f -P @ -- "${cur:1}"))
      return
      ;;
  esac

  # Which word this is, not counting options.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    [[ $word == [/-]* ]] || ((words_before++))
  done

  case $words_before in
    0)
      COMPREPLY=($(compgen -W "$(_qvsetup_listing "$program" /Keys)
                               $(_qvsetup_listing "$program" /Words | grep '^toggle')" -- "$cur"))
      ;;
    1)
      # A function keyword, or any session name.
      COMPREPLY=($(compgen -W "$(_qvsetup_listing "$program" /Words | grep -v '^toggle')" \
                   -- "$cur"))
      ;;
  esac
}

complete -F _qvsetup qvsetup
