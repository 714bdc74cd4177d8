#!/bin/sh
# pelvan37's window against an environment that names code for SDL or its libraries to load:
# each variable points at a marker library (its constructor writes a line), the run opens its
# window without it having run, and says which variable it left unused. The graphics
# libraries load their code only on a machine with a graphics processor: those cases run with
# a /dev of their own that has a render node (root only). And with no session bus, a
# dbus-launch in $PATH is never started. The cases run side by side on one Xvfb.
# usage: environment.sh PELVAN37 MARKER DATAFILE
set -eu
abs() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
bin=$(abs "$1")
marker=$(abs "$2")
data=$3
. "$(dirname "$0")/../lib/harness.sh"
make_work environment
. "$(dirname "$0")/../lib/xvfb.sh"
fail_detail() { for f in "$work"/*/stderr; do [ -s "$f" ] && sed "s|^|$(basename "$(dirname "$f")"): |" "$f"; done; true; }

start_xvfb 1024x768x24
mkdir "$work/run" "$work/dri" "$work/bin" "$work/runtime"
cp "$data" "$work/run/Pelvan37.Dat"
# The marker under every name a library would look for.
for name in swrast kms_swrast zink; do cp "$marker" "$work/dri/${name}_dri.so"; done
printf '{"file_format_version":"1.0.0","ICD":{"library_path":"%s"}}\n' "$marker" >"$work/vendor.json"
printf '#!/bin/sh\necho ran >>"$MARKER_FILE"\nexit 1\n' >"$work/bin/dbus-launch"
chmod +x "$work/bin/dbus-launch"

# A /dev with a render node, in a mount namespace of the run's own: the window then tries the
# graphics libraries, as on a machine with a graphics processor.
cat >"$work/gpu.sh" <<'SH'
mount -t tmpfs none /dev || exit 90
for node in null:1:3 zero:1:5 random:1:8 urandom:1:9; do
  mknod -m 666 "/dev/${node%%:*}" c "$(echo "$node" | cut -d: -f2)" "${node##*:}"
done
mkdir /dev/dri /dev/shm && mknod -m 666 /dev/dri/renderD128 c 226 128
exec "$@"
SH
gpu=""
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null && unshare -m sh "$work/gpu.sh" true 2>/dev/null; then
  gpu="unshare -m sh $work/gpu.sh"
else
  echo "no mount namespace of its own (root only): the graphics libraries' variables are not tried"
fi

# case NAME NEEDS-GPU VARIABLE ENVIRONMENT...: runs the reader in the background until its
# window shows (or it ends), then ends it; $work/NAME holds what it wrote and its marker.
case_pids=""
run_case() {
  name=$1 needs=$2 variable=$3
  shift 3
  [ "$needs" = gpu ] && [ -z "$gpu" ] && return
  dir=$work/$name
  mkdir "$dir"
  (
    cd "$work/run"
    if [ "$needs" = gpu ]; then wrap=$gpu; else wrap=""; fi
    env -u DBUS_SESSION_BUS_ADDRESS PELVAN37_HOST=window SDL_AUDIODRIVER=dummy MARKER_FILE="$dir/marker" \
      XDG_RUNTIME_DIR="$work/runtime" "$@" $wrap "$bin" </dev/null >/dev/null 2>"$dir/stderr" &
    pid=$!
    i=0
    while kill -0 "$pid" 2>/dev/null; do
      if t xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
        echo shown >"$dir/shown"
        break
      fi
      i=$((i + 1)); [ $i -le 100 ] || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    rc=0; wait "$pid" 2>/dev/null || rc=$?; echo "$rc" >"$dir/rc"
    echo "$variable" >"$dir/variable"
  ) &
  case_pids="$case_pids $!"
}
run_case opengl gpu SDL_OPENGL_LIBRARY SDL_OPENGL_LIBRARY="$marker"
run_case gles gpu SDL_VIDEO_GL_DRIVER SDL_VIDEO_GL_DRIVER="$marker" SDL_RENDER_DRIVER=opengles2 SDL_VIDEO_X11_FORCE_EGL=1
run_case egl gpu SDL_VIDEO_EGL_DRIVER SDL_VIDEO_EGL_DRIVER="$marker" SDL_RENDER_DRIVER=opengles2 SDL_VIDEO_X11_FORCE_EGL=1
run_case dri-path gpu LIBGL_DRIVERS_PATH LIBGL_DRIVERS_PATH="$work/dri"
run_case dri-dir gpu LIBGL_DRIVERS_DIR LIBGL_DRIVERS_DIR="$work/dri"
run_case egl-vendor-file gpu __EGL_VENDOR_LIBRARY_FILENAMES __EGL_VENDOR_LIBRARY_FILENAMES="$work/vendor.json" SDL_VIDEO_X11_FORCE_EGL=1
run_case egl-vendor-dir gpu __EGL_VENDOR_LIBRARY_DIRS __EGL_VENDOR_LIBRARY_DIRS="$work" SDL_VIDEO_X11_FORCE_EGL=1
run_case dbus-launch any "" PATH="$work/bin:$PATH"
for pid in $case_pids; do wait "$pid"; done

for dir in "$work"/*/; do
  [ -f "$dir/variable" ] || continue
  name=$(basename "$dir") variable=$(cat "$dir/variable")
  fail_context=$name
  [ -s "$dir/marker" ] && fail "the code it names ran"
  [ -f "$dir/shown" ] || fail "no window (exit status $(cat "$dir/rc"))"
  if [ -n "$variable" ]; then
    grep -qx "pelvan37: the window leaves $variable unused: it loads no code the environment names" "$dir/stderr" ||
      fail "no line naming $variable"
  fi
  grep -q "error" "$dir/stderr" && fail "a library's error reached standard error"
done
fail_context=""
echo "ok: no code named by the environment loaded${gpu:+ (with a render node)}; no dbus-launch from \$PATH"
