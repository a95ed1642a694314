// The machine's sound in the browser's audio thread: the page's blocks through the sound
// queue. Every few render quanta, and whenever it runs short, it tells the page how many
// frames it has played and when, so the page knows its audio clock.
import {SoundQueue} from './sound-queue.js';

const kReportEveryQuanta = 4;

class MachineSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new SoundQueue();
    this.quanta = 0;
    this.port.onmessage = (event) => this.queue.receive(event.data);
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const done = this.queue.pull(left, outputs[0][1] || new Float32Array(left.length));
    if (++this.quanta % kReportEveryQuanta === 0 || done < left.length) {
      const q = this.queue;
      this.port.postMessage({played: q.played, underruns: q.underruns, time: currentTime, playing: q.started});
    }
    return true;
  }
}

registerProcessor('machine-sound', MachineSound);
