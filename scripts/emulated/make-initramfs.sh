#!/usr/bin/env bash
# Builds the emulated machine's kernel and initramfs into DIR: Debian's own amd64 kernel (it executes 32-bit
# code, which these hosts' kernels cannot) and a tiny initramfs of the static busybox and the modules for 9p
# over virtio and overlayfs. Its /init mounts the host's root read-only over 9p with a writable overlay in the
# guest's memory, mounts the writable share at /qshare, switches root and runs /qshare/cmd.sh, then powers off.
# Usage: make-initramfs.sh DIR
set -euo pipefail
out="${1:?usage: make-initramfs.sh DIR}"
kver="$(cd /lib/modules && ls -d -- *-amd64 2>/dev/null | sort -V | tail -1)"
[ -n "$kver" ] && [ -f "/boot/vmlinuz-$kver" ] || { echo "make-initramfs: no amd64 kernel (linux-image-amd64)" >&2; exit 1; }
moddir="/lib/modules/$kver"
root="$out/initramfs-root"
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,lower,ovl,newroot,lib/modules}
cp /bin/busybox "$root/bin/busybox"
file -L "$root/bin/busybox" | grep -q 'statically linked' || { echo "make-initramfs: busybox is not static" >&2; exit 1; }

# Modules in dependency order, read from modules.dep.
declare -A seen=()
order=()
add_module() {
    local m="$1" d
    [ -n "${seen[$m]:-}" ] && return
    seen[$m]=1
    for d in $(grep -E "^$m:" "$moddir/modules.dep" | cut -d: -f2); do add_module "$d"; done
    order+=("$m")
}
for name in virtio_pci 9pnet_virtio 9p overlay; do
    path="$(grep -E "/$name\.ko(\.[a-z]+)?:" "$moddir/modules.dep" | cut -d: -f1 || true)"
    [ -n "$path" ] && add_module "$path"  # absent: built into the kernel
done
: >"$root/modules.order"
for m in "${order[@]}"; do
    b="$(basename "$m")"
    case "$b" in
        *.ko.xz) xz -dc "$moddir/$m" >"$root/lib/modules/${b%.xz}"; b="${b%.xz}" ;;
        *.ko.zst) zstd -qdc "$moddir/$m" >"$root/lib/modules/${b%.zst}"; b="${b%.zst}" ;;
        *) cp "$moddir/$m" "$root/lib/modules/$b" ;;
    esac
    echo "$b" >>"$root/modules.order"
done

cat >"$root/init" <<'INIT'
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules.order); do insmod /lib/modules/$m || echo "QVM: insmod $m failed"; done
mount -t 9p -o trans=virtio,version=9p2000.L,ro,cache=loose,msize=512000 hostroot /lower \
    || { echo "QVM: 9p mount of the host's root failed"; poweroff -f; }
mount -t tmpfs -o size=5g tmpfs /ovl
mkdir -p /ovl/upper /ovl/work
mount -t overlay overlay -o lowerdir=/lower,upperdir=/ovl/upper,workdir=/ovl/work /newroot \
    || { echo "QVM: overlay failed"; poweroff -f; }
mkdir -p /newroot/qshare
mount -t 9p -o trans=virtio,version=9p2000.L,rw,cache=none,msize=512000 qshare /newroot/qshare \
    || echo "QVM: share mount failed"
mount --move /proc /newroot/proc
mount --move /sys /newroot/sys
mount --move /dev /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm /newroot/run
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs -o mode=1777 tmpfs /newroot/dev/shm
mount -t tmpfs tmpfs /newroot/run
# /tmp stays in the overlay, so a build tree under the host's /tmp is seen at its own path.
exec switch_root /newroot /bin/busybox sh -c "
  export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb
  cd /; sh /qshare/cmd.sh; echo QVM: guest script exit \$?
  sync; /bin/busybox poweroff -f"
INIT
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$out/initramfs.cpio.gz"
cp "/boot/vmlinuz-$kver" "$out/vmlinuz"
echo "$kver" >"$out/kernel-version"
