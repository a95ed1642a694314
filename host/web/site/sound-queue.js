// The queue of the machine's sound in front of the output, the same wherever it runs (the
// audio worklet, or a ScriptProcessor on the page's own thread where no worklet is offered):
// interleaved stereo float blocks arrive from the page in order and are played as they come,
// from the moment `startAt` frames are queued (so the first blocks do not run dry while the
// machine gets going). Running dry after that is an underrun (silence until more comes).

export class SoundQueue {
  constructor() {
    this.blocks = [];
    this.offset = 0;  // frames of the first block already played
    this.queued = 0;
    this.played = 0;
    this.underruns = 0;
    this.startAt = 0;
    this.started = false;
    this.ended = false;
  }

  // A message of the page's: a block, the frames to wait for ({startAt}), or 'end'.
  receive(message) {
    if (message === 'end') {
      this.ended = true;
      this.started = true;  // what is left plays out
    } else if (message.startAt !== undefined) {
      this.startAt = message.startAt;
    } else {
      this.blocks.push(message);
      this.queued += message.length / 2;
      if (this.queued >= this.startAt) this.started = true;
    }
  }

  // Fills the two channels; returns how many frames came from the queue.
  pull(left, right) {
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
    left.fill(0, done);
    right.fill(0, done);
    this.played += done;
    this.queued -= done;
    if (done < want && this.started && !this.ended) ++this.underruns;
    return done;
  }
}
