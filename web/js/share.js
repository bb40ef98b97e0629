// Sharing a program by link: the source compressed with the browser's own
// deflate (CompressionStream 'deflate-raw') and written in base64url into
// the address's fragment, "#asm=...". A program's bench, when it has one,
// follows the same way, "&bench=...", and the processor model and speed
// when they are not the kit's own, "&cpu=8085-real". A fragment never
// reaches a server: the program stays between the two people who pass
// the link.

export const SHARE_PREFIX = '#asm=';
// The longest fragment a link may hold: longer ones get cut by the mail,
// chat and QR-code tools people pass links with.
export const MAX_LINK_CHARS = 32768;
// The most text a link may unpack to: a corrupt or crafted link must not
// fill the memory of the page.
export const MAX_SOURCE_CHARS = 1 << 20;

export class ShareError extends Error {}

async function pipe(bytes, stream) {
  const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
  return new Uint8Array(await out.arrayBuffer());
}

function toBase64url(bytes) {
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(bin).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new ShareError('the link is corrupt: it holds characters that are no part of a program link');
  const bin = atob(text.replace(/-/g, '+').replace(/_/g, '/') + '==='.slice((text.length + 3) % 4));
  const bytes = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
  return bytes;
}

export function supported() {
  return typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';
}

// The fragment ("#asm=...") that holds the source; with another prefix
// ("#task=...") another text, `noun` naming it in the messages.
export async function encodeSource(text, prefix = SHARE_PREFIX, noun = 'program') {
  if (!supported()) throw new ShareError('this browser cannot compress a link (no CompressionStream)');
  const packed = await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  const fragment = prefix + toBase64url(packed);
  if (fragment.length > MAX_LINK_CHARS) {
    throw new ShareError(`the ${noun} is too long for a link (${fragment.length} characters, at most ${MAX_LINK_CHARS}): ${noun === 'program' ? 'save it as a .asm file instead' : 'pass the file instead'}`);
  }
  return fragment;
}

// The source a fragment holds; a ShareError that says what is wrong with a
// link that is too long or corrupt.
export async function decodeFragment(fragment, prefix = SHARE_PREFIX, noun = 'program') {
  if (!fragment.startsWith(prefix)) throw new ShareError(`the link holds no ${noun}`);
  if (fragment.length > MAX_LINK_CHARS) {
    throw new ShareError(`the link is too long (${fragment.length} characters, at most ${MAX_LINK_CHARS}): it was probably not made by Kit85`);
  }
  if (!supported()) throw new ShareError('this browser cannot unpack a program link (no DecompressionStream)');
  const bytes = fromBase64url(fragment.slice(prefix.length));
  if (!bytes.length) throw new ShareError('the link is corrupt: it holds no data');
  // Unpacked a piece at a time, so that a link that would unpack to too
  // much is stopped early.
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MAX_SOURCE_CHARS * 3) {
        reader.cancel().catch(() => {});
        throw new ShareError(`the link unpacks to more text than a ${noun} can be`);
      }
      parts.push(value);
    }
  } catch (e) {
    if (e instanceof ShareError) throw e;
    throw new ShareError('the link is corrupt: its data does not unpack (a part of it may be missing)');
  }
  const all = new Uint8Array(size);
  let at = 0;
  for (const p of parts) {
    all.set(p, at);
    at += p.length;
  }
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(all);
  } catch (e) {
    throw new ShareError('the link is corrupt: it does not unpack to text');
  }
  if (text.length > MAX_SOURCE_CHARS) throw new ShareError(`the link unpacks to more text than a ${noun} can be`);
  return text;
}

const BENCH_PART = '&bench=';
const CPU_PART = '&cpu=';
const CPU = /^(kit|8085)-(kit|real|max|[1-9]\d{0,6})$/;

// A program's link: its source, the bench file if one is given, and the
// processor ("8085-real") unless it is the kit's own.
export async function encodeProgram(text, bench = '', cpu = 'kit-kit') {
  let fragment = await encodeSource(text);
  if (bench) fragment += BENCH_PART + (await encodeSource(bench, '#')).slice(1);
  if (CPU.test(cpu) && cpu !== 'kit-kit') fragment += CPU_PART + cpu;
  if (fragment.length > MAX_LINK_CHARS) {
    throw new ShareError(`the program and its bench are too long for a link (${fragment.length} characters, at most ${MAX_LINK_CHARS}): save them as files instead`);
  }
  return fragment;
}

// What a program's link holds: {text, bench ('' when it has none), cpu
// ({model, speed}, or null)}.
export async function decodeProgram(fragment) {
  if (fragment.length > MAX_LINK_CHARS) return { text: await decodeFragment(fragment) }; // says it is too long
  const [rest, cpu = null] = fragment.split(CPU_PART);
  const [source, bench = null] = rest.split(BENCH_PART);
  if (cpu !== null && !CPU.test(cpu)) throw new ShareError('the link is corrupt: it names no processor of the kit');
  const [model, speed] = cpu === null ? [] : cpu.split('-');
  return {
    text: await decodeFragment(source),
    bench: bench === null ? '' : await decodeFragment('#' + bench, '#', 'bench'),
    cpu: cpu === null ? null : { model, speed },
  };
}

