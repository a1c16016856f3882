# bash completion for bootpane-cli                          -*- shell-script -*-

_bootpane_cli() {
    local cur prev words cword
    _init_completion -s || return

    local commands='info unpack pack convert sheet testcard help'
    local command='' i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            info | unpack | pack | convert | sheet | testcard | help)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        -o | --output)
            case $command in
                convert | testcard) _filedir '@(bmp|BMP)' ;;
                sheet) _filedir '@(png|PNG)' ;;
                *) _filedir '@(dll|DLL)' ;;
            esac
            return
            ;;
        --preview)
            _filedir '@(png|PNG)'
            return
            ;;
        --slot)
            COMPREPLY=($(compgen -W '1 2 3 4 5 6 7 8' -- "$cur"))
            return
            ;;
        -C | --directory)
            _filedir -d
            return
            ;;
        --like)
            _filedir '@(dll|DLL)'
            return
            ;;
        --fit)
            COMPREPLY=($(compgen -W 'cover contain stretch' -- "$cur"))
            return
            ;;
        --dither)
            COMPREPLY=($(compgen -W 'none ordered diffusion' -- "$cur"))
            return
            ;;
        --size | --background)
            return
            ;;
    esac
    [[ $split == true ]] && return

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options='--help -q --quiet'
        case $command in
            info) options+=' --json' ;;
            unpack) options+=' -C --directory --salvage' ;;
            pack) options+=' -o --output' ;;
            convert) options+=' -o --output --size --like --fit --dither --background --preview' ;;
            sheet) options+=' -o --output' ;;
            testcard) options+=' -o --output --size --like --slot' ;;
            help) options='--help' ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        help) COMPREPLY=($(compgen -W 'info unpack pack convert sheet testcard' -- "$cur")) ;;
        info | unpack | sheet) _filedir '@(dll|DLL)' ;;
        pack)
            if [[ $cur == [1-8]=* ]]; then  # N=FILE: a BMP file for slot N
                local slot=${cur%%=*}=
                cur=${cur#*=}
                _filedir '@(bmp|BMP)'
                COMPREPLY=("${COMPREPLY[@]/#/$slot}")
            else
                _filedir -d
            fi
            ;;
        convert) _filedir ;;  # any picture Qt can read
    esac
} &&
    complete -F _bootpane_cli bootpane-cli

# ex: filetype=sh
