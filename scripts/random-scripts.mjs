// Writes COUNT random `kit85 script` files into DIR, the same files for the
// same SEED: node scripts/random-scripts.mjs DIR [COUNT] [SEED]
//
// Each script mixes small real programs and random bytes poked into
// memory, runs (GO, an address, the run key, frames), single stepping, the
// panel's keys, the converter, restarts and every inspection command, and
// in some of them the debugger (step back, breakpoints, step over) and the
// other models and speeds, so that two builds of the kit can be compared
// on what a user could do.
// Frame counts stay small enough that a few hundred scripts run in seconds;
// a few long runs take the step history to its caps.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [dir, countArg = '300', seedArg = '8085'] = process.argv.slice(2);
if (!dir) {
  console.error('usage: node scripts/random-scripts.mjs DIR [COUNT] [SEED]');
  process.exit(2);
}
const count = Number(countArg);
const seed = Number(seedArg);
if (!Number.isInteger(count) || count < 0 || !Number.isInteger(seed)) {
  console.error('random-scripts: COUNT and SEED must be whole numbers');
  process.exit(2);
}

// mulberry32: small, fast and the same on every machine.
function rng(s) {
  let a = s >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const hex2 = (v) => v.toString(16).toUpperCase().padStart(2, '0');
const hex4 = (v) => v.toString(16).toUpperCase().padStart(4, '0');

// Small programs as they are keyed in: loops, calls, stacks, ports, the
// kit's own opcodes, flags, memory at the top of the address space.
const PROGRAMS = [
  // MVI A,05 ; HLT
  '3E 05 76',
  // counting loop: MVI C,10 ; DCR C ; JNZ ; HLT
  '0E 10 0D C2 02 20 76',
  // LXI H,3000 ; MOV A,M ; ADI 07 ; MOV M,A ; INR L ; JMP loop
  '21 00 30 7E C6 07 77 2C C3 03 20',
  // CALL 2010 ; HLT ; ... 2010: MVI B,22 ; RET
  'CD 10 20 76 00 00 00 00 00 00 00 00 00 00 00 00 06 22 C9',
  // PUSH PSW ; POP B ; PUSH H ; XTHL ; POP D ; HLT
  'F5 C1 E5 E3 D1 76',
  // BCD: MVI A,38 ; ADI 45 ; DAA ; STA 3000 ; HLT
  '3E 38 C6 45 27 32 00 30 76',
  // ports: MVI A,3F ; OUT 18 ; MVI A,01 ; OUT 19 ; PORT 05,AA ; IN 05 ; HLT
  '3E 3F D3 18 3E 01 D3 19 08 05 AA DB 05 76',
  // pause and markers: PAUSE 03 ; MARK ; MARK ; HLT
  'ED 03 FD FD 76',
  // rotates and logic: MVI A,96 ; RLC ; RAR ; ANI 0F ; ORI 80 ; XRI FF ; CMA ; STC ; CMC ; HLT
  '3E 96 07 1F E6 0F F6 80 EE FF 2F 37 3F 76',
  // stack errors: RET ; DAD SP
  'C9 39 76',
  // SIM/RIM, LXI SP, INX SP, DCX SP, SPHL, DAD SP, LHLD/SHLD, PCHL
  '3E 1B 30 20 31 34 12 33 3B F9 39 2A 00 30 22 02 30 21 00 21 E9',
  // undefined opcode in the middle
  '3E 01 10 76',
  // endless loop: JMP to itself
  'C3 00 20',
  // RST 1 jumps to 2008h: RST 1 ; at 2008: HLT
  'CF 00 00 00 00 00 00 00 76',
  // conditional calls and returns on flags: XRA A ; CZ 2010 ; CNZ 2010 ; RC ; HLT ; ... 2010: RZ
  'AF CC 10 20 C4 10 20 D8 76 00 00 00 00 00 00 00 C8',
  // LDAX/STAX with pairs, INX/DCX, XCHG
  '01 00 30 0A 11 01 30 12 03 1B EB 76',
];

const ODD_TEXTS = ['3e', '5', '123', '', 'ZZ', '0', 'FFF', 'G', '7', 'ab', '0A', '10'];

// Debugger and model lines come from a stream of their own (d), so that
// the rest of each script stays as the main stream makes it.
function makeScript(r, d, e) {
  const pick = (list) => list[Math.floor(r() * list.length)];
  const int = (n) => Math.floor(r() * n);
  const lines = [];
  // From a stream of its own (e): now and then the shadow 8085 or a chip
  // on the bus, for the whole script (their lines come first).
  const shadow = e() < 0.15;
  const chip = e() < 0.15;
  if (shadow) lines.push('shadow on');
  if (chip) lines.push(...(e() < 0.5 ? ['device 8255 80', 'wire leds 8255@80.A'] : ['device 8253 84', 'wire buzzer 8253@84.OUT0']));
  const address = () => {
    const roll = r();
    if (roll < 0.6) return 0x2000 + int(0x40);
    if (roll < 0.75) return 0xfff0 + int(16);
    if (roll < 0.85) return int(0x40);
    return int(0x10000);
  };
  const keyAddress = (a) => {
    for (const ch of hex4(a)) lines.push(`key ${ch}`);
  };
  const debugging = d() < 0.4;
  const debugLine = () => {
    const roll = d();
    const at = hex4(0x2000 + Math.floor(d() * 0x20));
    if (roll < 0.35) return `back${d() < 0.3 ? '' : ' ' + (1 + Math.floor(d() * (d() < 0.2 ? 400 : 12)))}`;
    if (roll < 0.5) return d() < 0.5 ? `break ${at}` : `unbreak ${at}`;
    if (roll < 0.6) return 'over';
    if (roll < 0.75) return `model ${d() < 0.6 ? '8085' : 'kit'}`;
    if (roll < 0.9) return `speed ${['kit', 'real', '1', '7', '100', '5000'][Math.floor(d() * 6)]}`;
    return 'state';
  };
  const steps = 10 + int(40);
  for (let i = 0; i < steps; i++) {
    if (debugging && d() < 0.25) lines.push(debugLine());
    const roll = r();
    if (roll < 0.12) {
      lines.push(`poke ${hex4(0x2000 + int(4) * 0x10)} ${pick(PROGRAMS)}`);
    } else if (roll < 0.2) {
      const n = 1 + int(8);
      const bytes = [];
      for (let k = 0; k < n; k++) bytes.push(r() < 0.9 ? hex2(int(256)) : pick(ODD_TEXTS.filter((t) => t)));
      lines.push(`poke ${hex4(address())} ${bytes.join(' ')}`);
    } else if (roll < 0.32) {
      lines.push('GO');
      if (r() < 0.9) keyAddress(r() < 0.8 ? 0x2000 + int(4) * 0x10 : address());
      if (r() < 0.9) lines.push('Fill');
      lines.push(`frame ${1 + int(r() < 0.2 ? 400 : 20)}`);
    } else if (roll < 0.4) {
      if (r() < 0.7) keyAddress(r() < 0.8 ? 0x2000 + int(4) * 0x10 : address());
      lines.push('SingleStepGo');
      const k = int(6);
      for (let j = 0; j < k; j++) lines.push('snglnext');
      if (r() < 0.4) lines.push('stopSinglestep');
    } else if (roll < 0.5) {
      const n = 1 + int(5);
      for (let j = 0; j < n; j++) lines.push(`key ${hex2(int(16))[1]}`);
    } else if (roll < 0.58) {
      lines.push(pick(['next', 'Pre', 'Reset', 'ResetRunning', 'Relocate', 'clearto00', 'next', 'Pre']));
    } else if (roll < 0.6) {
      lines.push(pick(['StopExecution', 'change', 'resetmenm', 'Fill', 'GO', 'snglnext', 'stopSinglestep']));
    } else if (roll < 0.72) {
      lines.push(`frame${r() < 0.3 ? '' : ' ' + (1 + int(30))}`);
    } else if (roll < 0.76) {
      const field = pick(['bin', 'deci', 'hex']);
      const text = pick(['1010', '255', 'FF', '-26', '+7', '', '1000001', 'zz', '2147483648', '7fffffff']);
      lines.push(`${field} ${text}`);
    } else if (roll < 0.78) {
      lines.push('converter');
    } else if (roll < 0.79) {
      lines.push('restart');
    } else if (roll < 0.88) {
      lines.push('state');
    } else if (roll < 0.92) {
      lines.push('console');
    } else if (roll < 0.96) {
      lines.push(`load ${pick([hex4(address()), '2000', 'FFFF', '20', '12345', 'ZZZZ'])}`);
    } else if (roll < 0.98) {
      lines.push(`pref ${hex4(address())}.dat`);
    } else {
      lines.push('entries');
    }
  }
  lines.push('state', 'console');
  if (chip) lines.push('bench');
  // Now and then a line the runner refuses: the error path and its exit code.
  if (r() < 0.05) lines.push(pick(['poke 2000', 'key G', 'frame 0', 'bogus', 'state now', 'poke 20000 00']), 'state');
  return lines.join('\n') + '\n';
}

// Long runs for the step history's depth: loops that fill it to its cap
// of steps or to its cap of journal bytes (a console line a step), then
// step back far, run on and step back again. From a stream of their own
// (h), one for every forty random scripts.
const LOOPS = [
  // LXI H,3000 ; MOV A,M ; ADI 07 ; CALL 2020 ; MOV M,A ; INR L ; LDA ; STA ; JMP ; 2020: MOV B,A ; DCR C ; ADD B ; XRA C ; RET
  ['21 00 30 7E C6 07 CD 20 20 77 2C 3A 00 30 32 01 30 C3 03 20', '47 0D 80 A9 C9'],
  // OUT 05 ten times and JMP: a console line each
  ['D3 05 D3 05 D3 05 D3 05 D3 05 D3 05 D3 05 D3 05 D3 05 D3 05 C3 00 20', '00'],
  // the stacks, the flags and a marker: PUSH PSW ; PUSH B ; XTHL ; POP D ; POP PSW ; INX SP ; DCX SP ; MARK ; STC ; CMC ; DAD B ; JMP
  ['31 00 30 F5 C5 E3 D1 F1 33 3B FD 37 3F 09 C3 03 20', '00'],
  // the panel's ports: MVI A ; OUT 18 ; INR A ; OUT 19 ; JMP
  ['3E 01 D3 18 3C D3 19 C3 02 20', '00'],
];

function makeDeepScript(h) {
  const int = (n) => Math.floor(h() * n);
  const [main, sub] = LOOPS[int(LOOPS.length)];
  const lines = [`poke 2000 ${main}`, `poke 2020 ${sub}`, 'GO', 'key 2', 'key 0', 'key 0', 'key 0', 'Fill'];
  lines.push(`frame ${3000 + int(12000)}`, 'state');
  lines.push(`back ${1 + int(140000)}`, 'state', 'Fill');
  lines.push(`frame ${1 + int(2000)}`, 'state');
  lines.push(`back ${1 + int(50)}`, 'state', 'snglnext', 'snglnext', 'state', 'console');
  return lines.join('\n') + '\n';
}

mkdirSync(dir, { recursive: true });
const r = rng(seed);
const d = rng(seed ^ 0x8085);
const e = rng(seed ^ 0x1985);
for (let i = 0; i < count; i++) {
  writeFileSync(join(dir, `random-${String(i).padStart(4, '0')}.kit`), makeScript(r, d, e));
}
const h = rng(seed ^ 0x2085);
for (let i = 0; i < Math.floor(count / 40); i++) {
  writeFileSync(join(dir, `deep-${String(i).padStart(4, '0')}.kit`), makeDeepScript(h));
}
