# Bash completion for quillon-gif: its commands, each command's options, and file names.
_quillon_gif() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'info decode encode edit convert --help --version' -- "$cur")
    return
  fi
  case $prev in
    --fill | --timer | --fps | --scale | --width | --lossy | --max-size | --quality | --from | --to | \
      --cut | --speed | --keep-every | --crop) return ;;
    --reduction)
      mapfile -t COMPREPLY < <(compgen -W 'none windows20 windows256 windowsgray monochrome
        grayscale netscape quantize quantizewindows' -- "$cur")
      return
      ;;
    --optimize)
      # A comma list: complete its last item, keeping those before it.
      local last=${cur##*,}
      mapfile -t COMPREPLY < <(compgen -P "${cur%"$last"}" -W 'crop merge cleanup colormap none' \
        -- "$last")
      return
      ;;
  esac
  local options
  case ${COMP_WORDS[1]} in
    info) options='--json' ;;
    decode) options='--fill' ;;
    encode) options='--timer --optimize --reduction --fps --scale --width --lossy --max-size -o' ;;
    edit)
      options='--from --to --cut --cut-still --speed --keep-every --crop --fps --scale --width
        --lossy --max-size -o'
      ;;
    convert) options='--quality -o' ;;
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -F _quillon_gif quillon-gif
