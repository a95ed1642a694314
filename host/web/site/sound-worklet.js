// The machine's sound in the browser's audio thread: interleaved stereo float blocks arrive
// from the page in order and are played as they come, from the moment the page's first
// target is queued (so the first quanta do not run dry while the machine gets going).
// Running dry after that is an underrun (silence until more comes). Every few render quanta
// it tells the page how many frames it has played, and when, so the page knows its audio
// clock.
'use strict';

const kReportEveryQuanta = 4;

class MachineSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0; // frames of the first block already played
    this.played = 0;
    this.underruns = 0;
    this.queued = 0;
    this.startAt = 0;
    this.started = false;
    this.ended = false;
    this.quanta = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'end') {
        this.ended = true;
        this.started = true;  // what is left plays out
      } else if (event.data.startAt !== undefined) {
        this.startAt = event.data.startAt;
      } else {
        this.blocks.push(event.data);
        this.queued += event.data.length / 2;
        if (this.queued >= this.startAt) this.started = true;
      }
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const want = left.length;
    let done = 0;
    while (this.started && done < want && this.blocks.length > 0) {
      const block = this.blocks[0];
      const frames = block.length / 2;
      const n = Math.min(want - done, frames - this.offset);
      for (let i = 0; i < n; ++i) {
        left[done + i] = block[2 * (this.offset + i)];
        right[done + i] = block[2 * (this.offset + i) + 1];
      }
      done += n;
      this.offset += n;
      if (this.offset === frames) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    for (let i = done; i < want; ++i) {
      left[i] = 0;
      right[i] = 0;
    }
    this.played += done;
    this.queued -= done;
    if (done < want && this.started && !this.ended) ++this.underruns;
    if (++this.quanta % kReportEveryQuanta === 0 || done < want) {
      this.port.postMessage({played: this.played, underruns: this.underruns, time: currentTime, playing: this.started});
    }
    return true;
  }
}

registerProcessor('machine-sound', MachineSound);
