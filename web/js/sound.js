// The key click: a short falling square wave, at the kit's volume.
let volume = 1;
let audio = null;
let audioBroken = false;

export function setVolume(v) {
  volume = Math.max(0, Math.min(1, Number(v) || 0));
}

export function click() {
  if (volume <= 0 || audioBroken) return;
  try {
    if (!audio) audio = new (window.AudioContext || window.webkitAudioContext)();
    if (audio.state === 'suspended') audio.resume();
    const t = audio.currentTime;
    const osc = audio.createOscillator();
    const gain = audio.createGain();
    osc.type = 'square';
    osc.frequency.setValueAtTime(2200, t);
    osc.frequency.exponentialRampToValueAtTime(900, t + 0.03);
    gain.gain.setValueAtTime(0.12 * volume, t);
    gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.04);
    osc.connect(gain).connect(audio.destination);
    osc.start(t);
    osc.stop(t + 0.05);
  } catch (e) {
    audioBroken = true; // no audio on this browser
  }
}

// The kit's volume now: 0 while its sound switch is off.
export function soundVolume() {
  return volume;
}
