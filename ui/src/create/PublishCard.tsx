import type { MouseEvent, Ref } from 'react';
import { translate } from '../i18n';
import type { InterruptedPublish } from '../tasks/progressRouter';

export interface PublishRunView {
  state: 'idle' | 'running' | 'done';
  progress: { done: number; total: number };
  log: readonly string[];
  /** The message of the error that ended the run; null when there is none. */
  errorMessage: string | null;
}

export interface PublishCardProps {
  run: PublishRunView;
  logRef?: Ref<HTMLDivElement>;
  enabled: boolean;
  interrupted: InterruptedPublish | null;
  /** The share link of the gallery the last publish made. */
  shareLink: string | null;
  copied: boolean;
  onPublish: () => void;
  onCopy: () => void;
  onOpenUrl: (address: string) => void;
}

export function PublishCard(props: PublishCardProps) {
  const { run, interrupted, shareLink } = props;
  const link = (address: string) => (
    <a
      className="link"
      href={address}
      onClick={(event: MouseEvent) => {
        event.preventDefault();
        props.onOpenUrl(address);
      }}
    >
      {address}
    </a>
  );
  return (
    <section className="card">
      <button type="button" className="primary" disabled={!props.enabled} onClick={props.onPublish}>
        {translate(run.state === 'running' ? 'publish.running' : 'publish.run')}
      </button>
      {run.state !== 'idle' && run.progress.total > 0 && (
        <div className="progress">
          <progress value={run.progress.done} max={Math.max(run.progress.total, 1)} />
          <span>{translate('common.progressCount', { done: run.progress.done, total: run.progress.total })}</span>
        </div>
      )}
      {run.errorMessage !== null && <p className="error">{run.errorMessage}</p>}
      {interrupted && (
        <div className="warning" role="alert">
          <strong>{translate('publish.interruptedTitle')}</strong>
          <p>
            {translate('publish.interruptedBody', {
              name: interrupted.name,
              uploaded: interrupted.uploaded,
              total: interrupted.total,
            })}
          </p>
          <p className="path">
            {translate('publish.resultLabel')} {link(interrupted.url)}
          </p>
          <p>{translate('publish.interruptedAction')}</p>
        </div>
      )}
      {run.log.length > 0 && (
        <div className="log" ref={props.logRef}>
          {run.log.map((line, index) => (
            <div key={index}>{line}</div>
          ))}
        </div>
      )}
      {shareLink !== null && (
        <div className="row gallery-result">
          <p className="path">
            {translate('publish.resultLabel')} {link(shareLink)}
          </p>
          <button type="button" onClick={props.onCopy}>
            {translate(props.copied ? 'publish.copied' : 'publish.copy')}
          </button>
        </div>
      )}
    </section>
  );
}
